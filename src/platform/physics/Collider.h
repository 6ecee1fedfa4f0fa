// Base of the collider shapes. An enabled collider on an active object is known to physics
// queries; its bounds follow its transform through the moved-subtree notifications.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/physics/Aabb.h"

namespace engine {

class Rigidbody;

class Collider : public Component {
public:
    Collider();
    // Offset in the object's local frame.
    glm::vec3 center() const { return center_; }
    void SetCenter(const glm::vec3& c);

    virtual Aabb WorldBounds() const = 0;
    virtual bool OverlapsSphere(const glm::vec3& worldCenter, float radius) const = 0;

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
    glm::vec3 WorldCenter() const;

private:
    friend class Physics;
    glm::vec3 center_{0.f};
    int32_t proxy_ = -1;
    uint32_t physicsId_ = 0;
    int registeredLayer_ = 0;
    Collider* nextOnObject_ = nullptr;  // the next registered collider on the same object
};

}  // namespace engine
