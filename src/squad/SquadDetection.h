// The squad's sense of touch: sphere queries around the squad centre for the finish line,
// gates, obstacles and enemies, announced through four static events.
#pragma once
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

class SquadFormation;
class Runner;

class SquadDetection : public engine::Component {
  public:
    // Edge-triggered: each fires once per change of "any enemy within the radius".
    static inline engine::Event<> OnEnemiesDetected;
    static inline engine::Event<> OnNoEnemiesDetected;
    // The amount the gate yielded, whatever its value, cut to the room a full squad has left.
    static inline engine::Event<int> OnRunnersAdded;
    // Once per level.
    static inline engine::Event<> OnFinishLineCrossed;

    // Scene settings.
    engine::Ref<SquadFormation> squadFormation;
    engine::Ref<Runner> runner;  // dies when an obstacle reaches the squad centre
    uint32_t doorLayer = 0;
    uint32_t finishLayer = 0;
    uint32_t obstacleLayer = 0;
    uint32_t enemiesLayer = 0;
    float enemiesDetectionRadius = 0.f;

    bool previousEnemiesDetected = false;
    bool finishLineDetected = false;

    void Update() override;

    void DetectFinishLine();
    void DetectDoors();
    void DetectionObstacles();
    void DetectEnemies();
    // Only announces the crossing; the level completes later, when the bonus ends.
    void SetLevelComplete();

    static constexpr float kFinishRadius = 1.0f;
    static constexpr float kCentreObstacleRadius = 0.5f;
};
