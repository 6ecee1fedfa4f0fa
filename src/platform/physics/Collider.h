// Base of the collider shapes. An enabled collider on an active object is known to physics
// queries; its bounds follow its transform through the moved-subtree notifications.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/WorldFrame.h"
#include "platform/physics/Aabb.h"

namespace engine {

class Rigidbody;

// Where a collider's shape sits in world space: its centre, and its object's world rotation and
// lossy scale.
struct ShapePose {
    glm::vec3 center{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
};

class Collider : public Component {
  public:
    Collider();
    ~Collider() override { ++destroyedCount_; }
    // Colliders destroyed so far, all of them: while it stays the same, a pointer to a collider
    // once found still points at that collider (see Rigidbody::destroyedCount).
    static uint64_t destroyedCount() { return destroyedCount_; }
    // Offset in the object's local frame.
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& c);

    Aabb WorldBounds() const { return BoundsAt(Pose()); }
    bool OverlapsSphere(const glm::vec3& worldCenter, float radius) const {
        return OverlapsSphereAt(Pose(), worldCenter, radius);
    }
    // The bounds when the object's parent frame is already known, as in a walk down a subtree.
    // Queries and bounds derive the pose the same way, so the broadphase always holds exactly
    // the box the exact tests are padded against.
    Aabb BoundsUnder(const WorldFrame& parentFrame) const { return BoundsAt(PoseUnder(parentFrame)); }

    // The body that moves this collider, if any (itself or an ancestor's).
    Rigidbody* attachedRigidbody() const;
    uint32_t physicsId() const { return physicsId_; }
    bool isRegistered() const { return proxy_ >= 0; }
    int32_t proxyId() const { return proxy_; }
    // The next registered collider on the same object (see Transform::ownColliders).
    Collider* nextOnObject() const { return nextOnObject_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  protected:
    // Shapes call this after a size change.
    void ShapeChanged();
    ShapePose Pose() const;
    ShapePose PoseUnder(const WorldFrame& parentFrame) const;
    virtual Aabb BoundsAt(const ShapePose& pose) const = 0;
    virtual bool OverlapsSphereAt(const ShapePose& pose, const glm::vec3& worldCenter,
                                  float radius) const = 0;

  private:
    friend class Physics;
    static inline uint64_t destroyedCount_ = 0;
    glm::vec3 center_{0.f};
    int32_t proxy_ = -1;
    uint32_t physicsId_ = 0;
    int registeredLayer_ = 0;
    Collider* nextOnObject_ = nullptr;  // the next registered collider on the same object
};

}  // namespace engine
