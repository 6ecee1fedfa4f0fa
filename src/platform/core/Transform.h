// Position, rotation and scale of a scene object, and its place in the object hierarchy.
// Children keep their order; detaching a child drops the parent's child count at once.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/WorldFrame.h"

namespace engine {

class Collider;

class Transform final : public Component {
  public:
    Transform* parent() const { return parent_; }
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root();

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    void DetachChildren();
    bool IsChildOf(const Transform* ancestor) const;

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& r);
    void SetLocalScale(const glm::vec3& s);

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& r);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);

    // Degrees, applied in Z, X, Y order (roll, pitch, yaw).
    glm::vec3 eulerAngles() const;
    glm::vec3 localEulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const {
        return glm::inverse(rotation()) * world;
    }
    glm::mat4 localToWorldMatrix() const;
    // The same map as a frame to compose further down (see WorldFrame), and the parent's.
    WorldFrame worldFrame() const;
    WorldFrame parentFrame() const { return parent_ ? parent_->worldFrame() : WorldFrame{}; }

    void Translate(const glm::vec3& delta, bool worldSpace = false);
    void Rotate(const glm::vec3& eulerDegrees, bool worldSpace = false);
    void Rotate(const glm::vec3& axis, float degrees, bool worldSpace = false);
    void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
    void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

    // Physics keeps collider bounds in step with moves: it counts colliders per subtree, links
    // the ones on this object, and is told when a subtree holding any of them moves.
    int collidersInSubtree() const { return collidersInSubtree_; }
    Collider* ownColliders() const { return ownColliders_; }  // first of the list physics keeps
    void AdjustColliderCount(int delta);
    // Layer bits of the colliders in the subtree, so a query of other layers need not wait for
    // this subtree's move. A superset: bits are added up the chain as colliders arrive, change
    // layer or are hung here, and never taken away.
    uint32_t colliderLayers() const { return colliderLayers_; }
    void MarkColliderLayers(uint32_t bits);
    static inline void (*onSubtreeMoved)(Transform*) = nullptr;
    // Owned by physics: the place in its queue of moved subtrees since its last sync, or -1.
    // A queued transform that is destroyed is taken off the queue through the hook below.
    bool movedFlag() const { return movedIndex_ >= 0; }
    int movedIndex() const { return movedIndex_; }
    void SetMovedIndex(int index) { movedIndex_ = index; }
    static inline void (*onQueuedTransformGone)(Transform*) = nullptr;
    ~Transform() override;

    const std::vector<Transform*>& children() const { return children_; }

  private:
    friend class GameObject;
    friend class World;
    friend class Physics;
    void Moved();
    void RemoveChild(Transform* child);

    // With the component's 64 bytes before them, the seven fields up to the scale fill exactly
    // the object's second line: a crowd member's sync, body step and position read nothing else.
    int movedIndex_ = -1;
    int collidersInSubtree_ = 0;
    Transform* parent_ = nullptr;
    Collider* ownColliders_ = nullptr;  // registered colliders on this object, linked by physics
    glm::vec3 localPosition_{0.f};
    glm::quat localRotation_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale_{1.f};
    uint32_t colliderLayers_ = 0;
    std::vector<Transform*> children_;
};

}  // namespace engine
