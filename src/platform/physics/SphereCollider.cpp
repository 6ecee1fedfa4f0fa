// Sphere collider geometry.
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/physics/ShapeTests.h"

namespace engine {

void SphereCollider::SetRadius(float r) {
    radius_ = std::max(0.f, r);
    ShapeChanged();
}

float SphereCollider::worldRadius() const {
    glm::vec3 s = glm::abs(transform()->lossyScale());
    return radius_ * std::max({s.x, s.y, s.z});
}

Aabb SphereCollider::WorldBounds() const { return SphereAabb(WorldCenter(), worldRadius()); }

bool SphereCollider::OverlapsSphere(const glm::vec3& c, float r) const {
    return SphereOverlapsSphere(c, r, WorldCenter(), worldRadius());
}

}  // namespace engine
