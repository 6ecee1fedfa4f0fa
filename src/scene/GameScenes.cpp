// The game's scene builders. Build index 0 is the game scene.
#include "scene/GameScenes.h"

#include "platform/core/Engine.h"
#include "scene/GameScene.h"
#include "scene/UiParts.h"

namespace tumbleguard {

void RegisterGameScenes() {
    RegisterUiSprites();
    engine::SceneRegistry::Register(0, [] { BuildGameScene(); });
}

}  // namespace tumbleguard
