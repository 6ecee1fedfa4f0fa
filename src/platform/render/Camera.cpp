// Camera matrices and the conversions between world points and screen pixels.
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/InstanceRegistry.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"

namespace engine {

const std::vector<Camera*>& Camera::Live() {
    return InstanceRegistry<Camera>::All();
}

Camera* Camera::main() {
    Camera* best = nullptr;
    // Strict less-than keeps the first camera found among equal depths, so the registry's order
    // decides ties.
    for (Camera* c : InstanceRegistry<Camera>::All())
        if (!best || c->depth < best->depth) best = c;
    return best;
}

float Camera::aspect() const {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

float Camera::SafeFov() const {
    // The finite test has to come first: std::clamp hands NaN back unchanged because both of its
    // comparisons fail.
    return std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 0.01f, 179.f) : 60.f;
}
float Camera::SafeNear() const {
    return std::isfinite(nearClip) ? std::max(nearClip, 1e-4f) : 0.3f;
}
float Camera::SafeFar() const {
    const float n = SafeNear();
    // Far is kept beyond near by a relative and an absolute margin: near 0.3 with far 0.1 gives
    // about 0.3013. For a very large near the absolute 1e-3 alone would vanish in float rounding.
    return std::isfinite(farClip) ? std::max(farClip, n * 1.001f + 1e-3f) : 1000.f;
}

glm::mat4 Camera::viewMatrix() const {
    // Scale is ignored: a scaled camera object must not stretch the view.
    const glm::mat4 world =
        glm::translate(glm::mat4(1.f), transform()->position()) * glm::mat4_cast(transform()->rotation());
    return glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(SafeFov()), aspect(), SafeNear(), SafeFar());
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 view = viewMatrix() * glm::vec4(world, 1.f);
    const glm::vec4 clip = projectionMatrix() * view;
    // A point in the camera's own plane has w = 0; nudging keeps the result finite.
    float w = clip.w;
    if (std::abs(w) < 1e-6f) w = w < 0.f ? -1e-6f : 1e-6f;
    // Dividing by w gives -1..1 across the screen, and the half scale and offset turn that into
    // 0..1. The z comes from view space, not clip space, so it stays a plain distance.
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

Ray Camera::ScreenPointToRay(const glm::vec2& pixels) const {
    const glm::vec2 ndc(pixels.x / static_cast<float>(Screen::width()) * 2.f - 1.f,
                        pixels.y / static_cast<float>(Screen::height()) * 2.f - 1.f);
    const float tanHalf = std::tan(glm::radians(SafeFov()) * 0.5f);
    const glm::vec3 local(ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.f);
    const glm::quat rot = transform()->rotation();
    Ray ray;
    ray.direction = glm::normalize(rot * local);
    // local has z = 1 before it is normalised, so scaling it by the near distance lands exactly on
    // the near plane. Scaling the unit direction instead would stop short of the plane for pixels
    // away from the centre.
    ray.origin = transform()->position() + rot * local * SafeNear();
    return ray;
}

void Camera::OnEnable() {
    InstanceRegistry<Camera>::Add(this);
}
void Camera::OnDisable() {
    InstanceRegistry<Camera>::Remove(this);
}
Camera::~Camera() {
    // Covers a camera destroyed while still enabled, so main() and Live() do not hand out a dead
    // pointer.
    OnDisable();
}

}  // namespace engine
