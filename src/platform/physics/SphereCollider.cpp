// Sphere collider geometry.
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/ShapeTests.h"

namespace engine {

void SphereCollider::SetRadius(float r) {
    // With 0 as the first argument, std::max also turns a NaN radius into 0, since the comparison
    // fails.
    radius_ = std::max(0.f, r);
    ShapeChanged();
}

float SphereCollider::RadiusAt(const glm::vec3& worldScale) const {
    const glm::vec3 s = glm::abs(worldScale);
    // Absolute values let a mirrored axis count by its size: radius 0.5 at scale (1, -3, 2) gives
    // 1.5.
    return radius_ * std::max({s.x, s.y, s.z});
}

Aabb SphereCollider::BoundsAt(const ShapePose& pose) const {
    return SphereAabb(pose.center, RadiusAt(pose.scale));
}

bool SphereCollider::OverlapsSphereAt(const ShapePose& pose, const glm::vec3& c, float r) const {
    return SphereOverlapsSphere(c, r, pose.center, RadiusAt(pose.scale));
}

}  // namespace engine
