// A saw that patrols across the road and spins its blade about the road's axis.
#pragma once
#include "level/ObstaclePatrol.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
}

class CircularSaw : public ObstaclePatrol {
  public:
    // Scene settings.
    engine::Ref<engine::GameObject> renderer;  // the blade's visual part
    float rotationSpeed = 0.f;                 // degrees per second

    void Update() override;
    void Rotate();
};
