// The props beside the road: rocks and islands in water, trees, bushes and houses on grass,
// cacti and mesas on sand, pines on snow, after the level's palette. Static and without
// colliders, so nothing here touches physics or costs a frame; placed from a generator of its
// own seeded by the level index, so the game's seeded random (and the gameplay) never changes.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "scene/LevelData.h"

namespace engine {
class GameObject;
}

namespace tumbleguard {

// Which palette colour a piece takes; trunks are always wood, glints the ground lightened.
enum class SceneryTint { Foliage, Stone, Accent, Trunk, Glint };

struct SceneryPiece {
    const char* mesh = nullptr;  // a mesh library name
    SceneryTint tint = SceneryTint::Foliage;
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};  // the unit mesh's size
};

// The stretch of world to dress: from behind the start to past the finish and its stairs.
struct SceneryArea {
    float roadWidth = 10.f;
    float startZ = 0.f;
    float endZ = 0.f;
};

// A piece never comes nearer the road's centre line than this (the bonus stairs are wider than
// the road), and never more than kSceneryMaxPieces are placed: longer roads get sparser props.
float SceneryClearance(float roadWidth);
inline constexpr int kSceneryMaxPieces = 480;

// The area for saved level `savedLevel`: its own road, or past the designed list (a road drawn
// at random) the longest designed one.
SceneryArea SceneryAreaForLevel(const LevelData& data, int savedLevel);
// The pieces for a kind of scenery over an area; the same arguments always give the same list.
std::vector<SceneryPiece> PlanScenery(SceneryKind kind, const SceneryArea& area, uint32_t seed);
// The seed of a level's scenery, from its index alone.
uint32_t ScenerySeed(int savedLevel);

// Builds the level's scenery and the strips along the road under one root, and returns it.
engine::GameObject* BuildScenery(const LevelData& data, int savedLevel);

}  // namespace tumbleguard
