// Capsule collider geometry.
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>

#include "platform/physics/ShapeTests.h"

namespace engine {

// Reduces the capsule to a world-space segment and a radius, from which both the bounds and the
// sphere test are computed, so the two agree on the shape. Setters clamp their input before
// ShapeChanged refreshes a registered collider's bounds.
void CapsuleCollider::SetRadius(float r) {
    radius_ = std::max(0.f, r);
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
    height_ = std::max(0.f, h);
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

void CapsuleCollider::SegmentAt(const ShapePose& pose, glm::vec3& p0, glm::vec3& p1, float& radius) const {
    glm::vec3 s = glm::abs(pose.scale);
    int a = direction_;
    int b = (a + 1) % 3, c = (a + 2) % 3;
    radius = radius_ * std::max(s[b], s[c]);
    // The height includes both caps, so the radius comes off each half: height 2, radius 0.5 and
    // scale 1 give 0.5. When the caps use up the height, the segment shrinks to a point, leaving a
    // sphere.
    float half = std::max(0.f, height_ * 0.5f * s[a] - radius);
    glm::vec3 axis(0.f);
    axis[a] = 1.f;
    glm::vec3 worldAxis = pose.rotation * axis;
    glm::vec3 mid = pose.center;
    p0 = mid - worldAxis * half;
    p1 = mid + worldAxis * half;
}

Aabb CapsuleCollider::BoundsAt(const ShapePose& pose) const {
    glm::vec3 p0, p1;
    float r;
    SegmentAt(pose, p0, p1, r);
    return CapsuleAabb(p0, p1, r);
}

bool CapsuleCollider::OverlapsSphereAt(const ShapePose& pose, const glm::vec3& c, float radius) const {
    glm::vec3 p0, p1;
    float r;
    SegmentAt(pose, p0, p1, r);
    return SphereOverlapsCapsule(c, radius, p0, p1, r);
}

}  // namespace engine
