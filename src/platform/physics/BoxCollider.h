// An oriented box: size in the object's local frame, turned with the object.
#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
  public:
    glm::vec3 size() const { return size_; }
    void SetSize(const glm::vec3& s);
    glm::vec3 worldHalfExtents() const { return HalfExtentsAt(Pose().scale); }

  private:
    glm::vec3 HalfExtentsAt(const glm::vec3& worldScale) const;
    Aabb BoundsAt(const ShapePose& pose) const override;
    bool OverlapsSphereAt(const ShapePose& pose, const glm::vec3& worldCenter, float radius) const override;
    glm::vec3 size_{1.f};
};

}  // namespace engine
