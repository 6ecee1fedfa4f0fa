// A sky object that keeps itself centred on a target (the squad or the camera) every frame.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

class Sky : public engine::Component {
  public:
    // Scene setting; with no live target the sky stays where it is.
    engine::Ref<engine::Transform> target;

    void Update() override;
};
