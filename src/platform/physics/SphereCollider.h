// A sphere; the radius scales with the largest axis of the object's world scale.
#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
  public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    float worldRadius() const { return RadiusAt(Pose().scale); }

  private:
    float RadiusAt(const glm::vec3& worldScale) const;
    Aabb BoundsAt(const ShapePose& pose) const override;
    bool OverlapsSphereAt(const ShapePose& pose, const glm::vec3& worldCenter, float radius) const override;
    float radius_ = 0.5f;
};

}  // namespace engine
