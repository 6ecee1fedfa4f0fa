// Patrol legs: jump to the first end at start, then alternate ends, one tween per leg.
#include "level/ObstaclePatrol.h"

#include "platform/core/Transform.h"
#include "platform/tween/Tween.h"

void ObstaclePatrol::Start() {
    engine::Transform* t = transform();
    glm::vec3 p = t->position();
    p.x = minMaxX.x;
    t->SetPosition(p);
    targetPosition = glm::vec3(minMaxX.y, p.y, p.z);
    MoveToTargetPosition();
}

void ObstaclePatrol::MoveToTargetPosition() {
    // The tween dies with the object, so a destroyed chunk leaves no leg behind. A leg of zero
    // duration completes on the next frame, never within this call, so the patrol cannot spin.
    engine::Tween::Move(transform(), targetPosition, patrolDuration)
        .SetEase(engine::Ease::Linear)
        .OnComplete([this] { SetNextTargetPosition(); });
}

void ObstaclePatrol::SetNextTargetPosition() {
    targetPosition.x = targetPosition.x == minMaxX.x ? minMaxX.y : minMaxX.x;
    MoveToTargetPosition();
}
