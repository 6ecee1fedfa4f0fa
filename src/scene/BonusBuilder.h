// The end-of-level part of the game scene: the bonus stairs of the finish chunk, the camera
// switch, the reward's coin flight to the HUD and the death splashes.
#pragma once
#include "scene/LevelData.h"
#include "scene/SceneBuilders.h"

namespace engine {
class Transform;
}

namespace tumbleguard {

inline constexpr const char* kStairTemplate = "BonusStair";

// The stair template (one coloured step with its label), sized for the road.
void RegisterBonusTemplates(const LevelData& data);
// The stairs object on the finish chunk, after the run-out's stacking room, with the flight of
// the level the road manager is building.
void AddBonusStairs(engine::Transform* finishChunk, const FinishSpec& spec);
// Camera manager, coin flight and effects, wired to the squad, the camera rig and the HUD.
void BuildBonus(const SquadParts& squad, const HudParts& hud);

}  // namespace tumbleguard
