// The game scene's templates, registered by name: the runner, one per road chunk of
// levels.json, and the finish chunk. Also the materials they share, so that every copy of a
// part draws in one batch.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "scene/LevelData.h"

namespace engine {
class Material;
class MeshRenderer;
class Transform;
}  // namespace engine

namespace tumbleguard {

inline constexpr const char* kRunnerTemplate = "Runner";
inline constexpr const char* kFinishTemplate = "FinishChunk";
inline constexpr const char* kEnemyTemplate = "Enemy";
std::string ChunkTemplateName(const std::string& chunkName);

struct SceneMaterials {
    std::shared_ptr<engine::Material> runner;  // every runner skin: the squad colour
    std::shared_ptr<engine::Material> road, stripe, rail, runOut, ground, cloud, bubblePill;
    std::shared_ptr<engine::Material> gateAdd, gateMultiply, gatePost;
    std::shared_ptr<engine::Material> checkerA, checkerB, arch, coin;
    std::shared_ptr<engine::Material> sawBlade, sawHub, sawSlot, spike, spikePlate, enemy;
};
// Made on first use and kept for the process, like material assets.
SceneMaterials& SharedSceneMaterials();

// Registers (or replaces) the templates for `data`, which must outlive them.
void RegisterSceneTemplates(const LevelData& data);

// The road under one chunk, `length` long from the chunk's origin: slab with its support
// collider, lane stripes, side rails.
void BuildRoadSlab(engine::Transform* chunk, float length, float width,
                   const std::shared_ptr<engine::Material>& surface);

}  // namespace tumbleguard
