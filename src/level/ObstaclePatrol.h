// The back-and-forth along world x that saws and spikes share: legs of equal duration between
// two ends, driven by a linear tween, at the height and depth the object had when it started.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

class ObstaclePatrol : public engine::Component {
  public:
    // Scene settings.
    glm::vec2 minMaxX{0.f};      // x = first end, y = second end (world x)
    float patrolDuration = 0.f;  // seconds per leg, whatever its length

    glm::vec3 targetPosition{0.f};  // world end of the current leg

    void Start() override;

    void MoveToTargetPosition();
    void SetNextTargetPosition();
};
