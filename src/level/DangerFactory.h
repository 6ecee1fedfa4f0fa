// Builds the object trees of the road's dangers (saw, spike row, enemy and enemy group) from
// settings, for the scene's templates. Sizes and colours are settings with defaults here.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

#include "platform/render/PartBuilder.h"

namespace engine {
class GameObject;
class Material;
class Mesh;
class Template;
class Transform;
}  // namespace engine

// A toothed blade standing across the road, half sunk into a dark slot, that patrols between
// two world x positions and spins. Its box collider on the obstacle layer kills what it meets.
struct SawBuildSettings {
    int obstacleLayer = 0;
    float minX = -3.f;  // patrol ends, world x
    float maxX = 3.f;
    float patrolDuration = 2.f;  // seconds per leg
    float radius = 1.1f;
    float thickness = 0.12f;
    float centerHeight = 0.55f;  // blade centre above the road: the lower part is in the slot
    float rotationSpeed = 540.f;
    int teeth = 16;
    float slotWidth = 0.35f;
    glm::vec4 bladeColor{0.82f, 0.84f, 0.88f, 1.f};  // light steel
    glm::vec4 hubColor{0.3f, 0.31f, 0.35f, 1.f};     // darker steel: the hub and the face's slots
    glm::vec4 slotColor{0.22f, 0.22f, 0.26f, 1.f};
    std::shared_ptr<engine::Material> bladeMaterial;
    std::shared_ptr<engine::Material> hubMaterial;
    std::shared_ptr<engine::Material> slotMaterial;
};

// A row of cones on a dark plate that sink into it and rise again, static at its x or
// patrolling like a saw.
struct SpikeBuildSettings {
    int obstacleLayer = 0;
    float width = 3.f;  // across the road
    int spikes = 5;
    float spikeHeight = 0.7f;
    float plateHeight = 0.08f;
    float depth = 0.7f;  // along the road
    bool patrol = false;
    float minX = 0.f;
    float maxX = 0.f;
    float patrolDuration = 2.f;
    bool rise = true;           // the cones sink and rise (looks only: the collider stays)
    float riseCycle = 2.f;      // seconds per sink and rise
    float lowShare = 0.4f;      // part of a cone still showing at the low point
    float riseStagger = 0.06f;  // seconds each cone lags its left neighbour
    glm::vec4 spikeColor{1.f, 0.45f, 0.1f, 1.f};
    glm::vec4 plateColor{0.25f, 0.25f, 0.29f, 1.f};
    std::shared_ptr<engine::Material> spikeMaterial;
    std::shared_ptr<engine::Material> plateMaterial;
};

// One enemy: a body physics moves, a collider on the enemy layer, an animated figure.
struct EnemyBuildSettings {
    int enemyLayer = 0;
    uint32_t runnersLayerMask = 0;
    float detectionDistance = 2.5f;
    float moveSpeed = 6.f;
    float colliderRadius = 0.3f;
    glm::vec3 colliderCenter{0.f, 0.3f, 0.f};
    glm::vec4 color{0.93f, 0.2f, 0.22f, 1.f};
    std::shared_ptr<engine::Mesh> mesh;  // the figure; a small sphere when empty
    std::shared_ptr<engine::Material> material;
};

struct EnemyGroupBuildSettings {
    int amount = 10;
    float angleFactor = 1.f;
    float radiusFactor = 0.324f;
};

class DangerFactory {
  public:
    static constexpr int kMaxTeeth = engine::PartBuilder::kMaxTeeth;
    static constexpr int kMaxSpikes = 32;
    static constexpr float kMinSize = engine::PartBuilder::kMinSize;

    // The root sits at the parent's origin; the moving body is its child "Saw", which carries
    // CircularSaw with its scene fields filled in.
    static engine::GameObject* BuildSaw(const SawBuildSettings& settings,
                                        engine::Transform* parent = nullptr);
    // The root carries the collider, SpikeRise and, when patrolling, Spike_Move.
    static engine::GameObject* BuildSpikes(const SpikeBuildSettings& settings,
                                           engine::Transform* parent = nullptr);
    // The root carries Enemy; for the enemy template.
    static engine::GameObject* BuildEnemy(const EnemyBuildSettings& settings,
                                          engine::Transform* parent = nullptr);
    // The root carries GroupSpawner, which fills the root itself with copies of enemyTemplate
    // when it starts.
    static engine::GameObject* BuildEnemyGroup(const EnemyGroupBuildSettings& settings,
                                               const engine::Template* enemyTemplate,
                                               engine::Transform* parent = nullptr);

    // Shared procedural meshes, registered in the mesh library on first use.
    static std::shared_ptr<engine::Mesh> SawBladeMesh(int teeth);
    // The saw's hub with the slots that show its spin, in the blade's unit space.
    static std::shared_ptr<engine::Mesh> SawHubMesh();
    static std::shared_ptr<engine::Mesh> SpikeMesh();
};
