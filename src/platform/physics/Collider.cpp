// Collider registration with physics and the shape-independent parts.
#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace engine {
namespace {
// Ties a collider's registration to its enable, disable and destroy callbacks, and derives the
// world pose that bounds and overlap tests share.
uint32_t nextColliderId = 1;  // creation order, which is the order queries report
}

Collider::Collider() : physicsId_(nextColliderId++) {
    MarkAsCollider();
}

void Collider::SetCenter(const glm::vec3& c) {
    center_ = c;
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject()->GetComponentInParent<Rigidbody>();
}

void Collider::OnEnable() {
    Physics::Register(this);
}
void Collider::OnDisable() {
    Physics::Unregister(this);
}
void Collider::OnDestroy() {
    // Does nothing if OnDisable already unregistered it, since Unregister returns early on a
    // negative proxy.
    Physics::Unregister(this);
}

void Collider::ShapeChanged() {
    // An unregistered collider has no box to refresh; Register computes its bounds afresh.
    if (isRegistered()) Physics::RefreshBounds(this);
}

ShapePose Collider::Pose() const {
    return PoseUnder(transform()->parentFrame());
}

ShapePose Collider::PoseUnder(const WorldFrame& parentFrame) const {
    const Transform* t = transform();
    const bool unrotated = IsUnrotated(t->localRotation(), t->localScale());
    // The offset is scaled, then rotated, then added to the position: unrotated, with position
    // (1,0,0), scale 2 and center (0,1,0), it gives (1,2,0) in the parent's frame.
    const glm::vec3 inParent =
        t->localPosition() + (unrotated ? center_ : t->localRotation() * (t->localScale() * center_));
    return {parentFrame.TransformPoint(inParent), parentFrame.Rotate(t->localRotation()),
            parentFrame.Scale(t->localScale())};
}

}  // namespace engine
