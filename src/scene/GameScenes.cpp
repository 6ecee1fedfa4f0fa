// The game's scene builders. Build index 0 is the game scene.
#include "scene/GameScenes.h"

#include "platform/core/Engine.h"

namespace tumbleguard {

void RegisterGameScenes() {
    engine::SceneRegistry::Register(0, [] {
        // The game scene's content arrives with the gameplay; for now a root keeps it non-empty.
        engine::GameObject::Create("Game");
    });
}

}  // namespace tumbleguard
