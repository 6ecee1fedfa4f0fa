// Builds the object trees of the level elements (gate, finish line, coin) from settings, for
// the scene's templates. Every size, colour and count is a setting with a default here.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "level/Bonus.h"
#include "platform/render/PartBuilder.h"

namespace engine {
class GameObject;
class Material;
class Transform;
}  // namespace engine

// A gate: two doors either side of the road's centre line, each a translucent panel with a
// collider on the gate layer and a label, framed by three posts.
struct GateBuildSettings {
    bool randomBonuses = false;
    Bonus leftBonus{BonusType::Add, 10};
    Bonus rightBonus{BonusType::Multiply, 2};
    int gateLayer = 0;         // the layer the squad's door query masks
    float doorCenterX = 2.5f;  // distance of each door's centre from the centre line
    float doorWidth = 4.6f;
    float doorHeight = 3.2f;
    float panelThickness = 0.12f;
    float colliderDepth = 1.f;  // along the road; deep enough that no frame steps over it
    float postWidth = 0.3f;
    float postHeight = 3.6f;
    float labelHeight = 2.1f;    // label centre above the road
    float labelSize = 1.3f;      // capital height: reads at 30 units through the follow camera
    float labelOffsetZ = -0.2f;  // in front of the panel, toward the oncoming squad
    glm::vec4 addColor{0.22f, 0.52f, 1.f, 0.5f};
    glm::vec4 multiplyColor{0.2f, 0.82f, 0.36f, 0.5f};
    glm::vec4 postColor{0.95f, 0.96f, 1.f, 1.f};
    glm::vec4 labelColor{1.f, 1.f, 1.f, 1.f};
    // Only the next gate's labels read fully. The gates after it show theirs at most half
    // strong, fading out from about 26 units before the squad (the camera is 12 behind it)
    // over 18 more, so their labels never pile onto the next one's.
    float labelOpaqueDistance = 38.f;
    float labelFadeLength = 18.f;
    float labelFarShare = 0.5f;
    float labelFadeSeconds = 0.25f;
    // A paid gate sinks into the road as a whole, quickly enough to be gone before the
    // squad's crowd clears it.
    float sinkSeconds = 0.35f;
    float sinkClearance = 0.5f;  // below the road, past the posts' height
    // Pass the same materials to every gate so they draw as one batch; made from the colours
    // above when left empty.
    std::shared_ptr<engine::Material> addMaterial;
    std::shared_ptr<engine::Material> multiplyMaterial;
    std::shared_ptr<engine::Material> postMaterial;
};

// The finish line of the finish chunk: a chequered strip across the road, an arch over it
// with confetti emitters along its beam, and the collider the squad's finish query finds.
struct FinishLineBuildSettings {
    int finishLayer = 0;
    float width = 10.f;       // across the road
    float stripDepth = 1.6f;  // along the road
    int checkerColumns = 10;
    int checkerRows = 2;
    float stripLift = 0.01f;  // above the road surface so the two never fight for depth
    glm::vec4 checkerColorA{0.97f, 0.97f, 0.97f, 1.f};
    glm::vec4 checkerColorB{0.13f, 0.13f, 0.16f, 1.f};
    float archHeight = 5.f;  // underside of the beam
    float archPostWidth = 0.5f;
    float archBeamHeight = 0.7f;
    glm::vec4 archColor{1.f, 0.78f, 0.22f, 1.f};
    float colliderHeight = 2.f;
    float colliderDepth = 1.f;
    int confettiEmitters = 3;
    int confettiPerBurst = 80;
    float confettiLifetime = 2.5f;
    float confettiSpeedMin = 6.f;
    float confettiSpeedMax = 10.f;
    float confettiSizeMin = 0.12f;
    float confettiSizeMax = 0.28f;
    float confettiGravity = 0.5f;    // times world gravity: drifts down like paper
    float confettiConeAngle = 40.f;  // degrees around straight up
    // One colour per emitter, cycling when there are more emitters than colours.
    std::vector<glm::vec4> confettiColors{
        {1.f, 0.35f, 0.6f, 1.f}, {1.f, 0.85f, 0.2f, 1.f}, {0.3f, 0.85f, 1.f, 1.f}};
    std::shared_ptr<engine::Material> checkerMaterialA;
    std::shared_ptr<engine::Material> checkerMaterialB;
    std::shared_ptr<engine::Material> archMaterial;
};

// A coin floating over the road: a flattened gold disc, a collider and a burst for when it
// is taken.
struct CoinBuildSettings {
    int coinLayer = 0;
    float diameter = 0.8f;
    float thickness = 0.12f;
    float hoverHeight = 0.8f;
    float colliderRadius = 0.5f;
    glm::vec4 color{1.f, 0.8f, 0.15f, 1.f};
    int burstCount = 24;
    float burstLifetime = 0.6f;
    float burstSpeed = 3.f;
    float burstSize = 0.12f;
    std::shared_ptr<engine::Material> material;
};

class LevelElementFactory {
  public:
    // Caps that keep a mistyped setting from building a huge tree.
    static constexpr int kMaxCheckerColumns = 64;
    static constexpr int kMaxCheckerRows = 16;
    static constexpr int kMaxConfettiEmitters = 16;
    static constexpr int kMaxParticlesPerBurst = engine::PartBuilder::kMaxBurstParticles;
    // Smallest size a box is built with, so a zero or negative setting stays a valid shape.
    static constexpr float kMinSize = engine::PartBuilder::kMinSize;

    // Each returns the root, placed at the parent's origin (or the world origin); the root
    // carries Door, FinishLine or Coin with its scene fields filled in.
    static engine::GameObject* BuildGate(const GateBuildSettings& settings,
                                         engine::Transform* parent = nullptr);
    static engine::GameObject* BuildFinishLine(const FinishLineBuildSettings& settings,
                                               engine::Transform* parent = nullptr);
    static engine::GameObject* BuildCoin(const CoinBuildSettings& settings,
                                         engine::Transform* parent = nullptr);
};
