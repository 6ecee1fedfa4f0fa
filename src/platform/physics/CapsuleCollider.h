// A capsule along one local axis (0 x, 1 y, 2 z); height includes the end caps.
#pragma once
#include "platform/physics/Collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
  public:
    float radius() const { return radius_; }
    float height() const { return height_; }
    int direction() const { return direction_; }
    void SetRadius(float r);
    void SetHeight(float h);
    void SetDirection(int axis);

    // The segment the capsule sweeps, in world space, and its world radius.
    void WorldSegment(glm::vec3& p0, glm::vec3& p1, float& radius) const {
        SegmentAt(Pose(), p0, p1, radius);
    }

  private:
    void SegmentAt(const ShapePose& pose, glm::vec3& p0, glm::vec3& p1, float& radius) const;
    Aabb BoundsAt(const ShapePose& pose) const override;
    bool OverlapsSphereAt(const ShapePose& pose, const glm::vec3& worldCenter, float radius) const override;
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

}  // namespace engine
