// The runner skins the shop sells: skin 0 is the plain figure, every other skin the same figure
// in the squad colour wearing a small accessory made from primitives. Shop item k sells skin k.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Ref.h"

class RunnerSkinManager;

namespace engine {
class GameObject;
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

// Makes skin `skin` under `skinsParent`, inactive until selected, and appends its renderers to
// `renderers` (hidden together when the runner dies). Null for an index that names no skin.
engine::GameObject* BuildRunnerSkin(engine::Transform* skinsParent, int skin,
                                    std::vector<engine::Ref<engine::MeshRenderer>>& renderers);

// Lets the runner's skin manager make every skin but the ones built up front when first shown.
void UseLazyRunnerSkins(RunnerSkinManager* skins);

}  // namespace tumbleguard
