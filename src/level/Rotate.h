// A steady spin about the vertical axis at 100 degrees per second, keeping the tilt it started with.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

class Rotate : public engine::Component {
  public:
    glm::vec3 angle{0.f};  // world Euler angles in degrees, written every frame

    static constexpr float kDegreesPerSecond = 100.f;

    void Start() override;
    void Update() override;
};
