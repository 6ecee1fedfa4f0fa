// A sphere; the radius scales with the largest axis of the object's world scale.
#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    float worldRadius() const;

    Aabb WorldBounds() const override;
    bool OverlapsSphere(const glm::vec3& worldCenter, float radius) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
