// Box collider geometry.
#include "platform/physics/BoxCollider.h"

#include "platform/core/Transform.h"
#include "platform/physics/ShapeTests.h"

namespace engine {

void BoxCollider::SetSize(const glm::vec3& s) {
    size_ = glm::abs(s);
    ShapeChanged();
}

glm::vec3 BoxCollider::worldHalfExtents() const { return glm::abs(transform()->lossyScale()) * size_ * 0.5f; }

Aabb BoxCollider::WorldBounds() const {
    return BoxAabb(WorldCenter(), worldHalfExtents(), transform()->rotation());
}

bool BoxCollider::OverlapsSphere(const glm::vec3& c, float r) const {
    return SphereOverlapsBox(c, r, WorldCenter(), worldHalfExtents(), transform()->rotation());
}

}  // namespace engine
