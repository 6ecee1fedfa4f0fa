// The view the frame is drawn from: perspective, left-handed (+z forward, like
// Transform::forward()), with screen pixels whose origin is the bottom-left corner.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.f};
    glm::vec3 direction{0.f, 0.f, 1.f};  // unit length
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Component {
  public:
    glm::vec4 backgroundColor{0.55f, 0.75f, 0.95f, 1.f};
    float fieldOfView = 60.f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.f;
    float depth = 0.f;  // cameras draw in ascending depth

    // The enabled camera of lowest depth (the earliest enabled among equals); null if none.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static const std::vector<Camera*>& Live();

    float aspect() const;
    // Out-of-range settings (a zero or negative near plane, far before near, a field of view
    // outside (0, 180)) are clamped here, so a bad value never produces NaN matrices.
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;  // OpenGL clip space (-1..1 depth)

    // x, y in pixels (bottom-left origin); z is the distance in front of the camera along its
    // forward axis (negative behind it, where x and y mirror as in any perspective divide).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // x, y in 0..1 across the screen; z as above.
    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    // From the near plane through the pixel.
    Ray ScreenPointToRay(const glm::vec2& pixels) const;

    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;

  private:
    float SafeFov() const;
    float SafeNear() const;
    float SafeFar() const;
};

}  // namespace engine
