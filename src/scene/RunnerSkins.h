// The runner skins the shop sells: skin 0 is the plain figure, every other skin the same figure
// in the squad colour wearing a small accessory made from primitives. Shop item k sells skin k.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Ref.h"

namespace engine {
class MeshRenderer;
class Transform;
}  // namespace engine

namespace tumbleguard {

struct RunnerSkinLook {
    const char* name;
    glm::vec4 accent;    // the accessory's colour, also the shop picture's
    const char* sprite;  // the shop picture's sprite
};

// Every skin in shop order; skin 0 has no accessory.
const std::vector<RunnerSkinLook>& RunnerSkinLooks();

// Adds skins 1 … n - 1 after skin 0 under `skinsParent`, inactive until selected, and appends
// each skin's renderers to `renderers` (hidden together when the runner dies).
void AddRunnerSkins(engine::Transform* skinsParent,
                    std::vector<engine::Ref<engine::MeshRenderer>>& renderers);

}  // namespace tumbleguard
