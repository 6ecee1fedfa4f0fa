// Box collider geometry.
#include "platform/physics/BoxCollider.h"

#include "platform/physics/ShapeTests.h"

namespace engine {

void BoxCollider::SetSize(const glm::vec3& s) {
    // Stored by magnitude, so a size of (-2, 1, 4) is kept as (2, 1, 4).
    size_ = glm::abs(s);
    ShapeChanged();
}

glm::vec3 BoxCollider::HalfExtentsAt(const glm::vec3& worldScale) const {
    // Mirroring scales don't invert the box: scale (-2, 1, 1) on size (1, 1, 1) gives (1, 0.5,
    // 0.5).
    return glm::abs(worldScale) * size_ * 0.5f;
}

Aabb BoxCollider::BoundsAt(const ShapePose& pose) const {
    return BoxAabb(pose.center, HalfExtentsAt(pose.scale), pose.rotation);
}

bool BoxCollider::OverlapsSphereAt(const ShapePose& pose, const glm::vec3& c, float r) const {
    // Takes its half extents from the same helper as BoundsAt, so both apply scale alike.
    return SphereOverlapsBox(c, r, pose.center, HalfExtentsAt(pose.scale), pose.rotation);
}

}  // namespace engine
