// Hierarchy and pose maths. World values are derived from the parent chain on demand; the
// hierarchies of this game are shallow, so that stays cheaper than keeping caches coherent.
#include "platform/core/Transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

namespace engine {
namespace {

// An axis with zero scale gives 0 instead of infinity or NaN, so a flattened parent still yields
// finite local values.
glm::vec3 SafeDivide(const glm::vec3& v, const glm::vec3& s) {
    auto div = [](float a, float b) { return b == 0.f ? 0.f : a / b; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

float NormalizeDegrees(float d) {
    d = std::fmod(d, 360.f);
    if (d < 0.f) d += 360.f;
    // A tiny negative angle can round to exactly 360 in the addition above; this brings it back to
    // 0 and keeps the result below 360.
    if (d >= 360.f) d -= 360.f;
    return d;
}

glm::quat FromEulerZXY(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

// Reads the angles back from the matrix of qy * qx * qz, where m[2][1] is -sin(x). Pitch comes
// from asin, so it spans only -90 to 90 before normalizing: angles set as (100, 0, 0) read back as
// (80, 180, 180), the same rotation.
glm::vec3 ToEulerZXY(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // Rounding can push the sine just past 1, for which asin would return NaN.
    float sx = std::clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // gimbal lock: fold roll into yaw
        // Near a pitch of 90 degrees both arguments of the atan2 calls above approach zero, so yaw
        // is taken from the X axis with roll held at 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    return {NormalizeDegrees(d.x), NormalizeDegrees(d.y), NormalizeDegrees(d.z)};
}

}  // namespace

Transform::~Transform() {
    if (movedIndex_ >= 0 && onQueuedTransformGone) onQueuedTransformGone(this);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    assert(index >= 0 && index < childCount());
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    // The index counts places after this removal: moving A to 2 in [A, B, C] leaves [B, C], then
    // gives [B, C, A]. The clamp follows the erase, so SetAsLastSibling may pass the full child
    // count.
    sib.erase(std::find(sib.begin(), sib.end(), this));
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(parent_ ? parent_->childCount() : 0);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

// SetParent erases the child from children_, so the loop takes the back afresh each time instead
// of iterating. World poses are kept.
void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

// A transform counts as its own child here, which is how SetParent also refuses to parent a
// transform to itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

// Edits the list only; the caller must update the child's parent_ and the collider counts.
void Transform::RemoveChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        assert(false && "a transform cannot become a child of its own subtree");
        return;
    }
    // World values are computed through parent_, so they must be read before it changes.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();

    if (parent_) {
        // The whole subtree's count leaves each old ancestor here and joins each new one below; a
        // moved subtree with 3 colliders takes 3 off one chain and adds 3 to the other.
        for (Transform* t = parent_; t; t = t->parent_) t->collidersInSubtree_ -= collidersInSubtree_;
        parent_->RemoveChild(this);
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
        for (Transform* t = parent_; t; t = t->parent_) t->collidersInSubtree_ += collidersInSubtree_;
        parent_->MarkColliderLayers(colliderLayers_);
    }
    // Without this the local values stay as they are and the object takes up a new world pose
    // under the new parent.
    if (worldPositionStays) {
        localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
        localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * wr : wr;
        localScale_ = parent_ ? SafeDivide(ws, parent_->lossyScale()) : ws;
    }
    Moved();

    GameObject* go = gameObject();
    if (go && !go->isDestroying()) {
        bool wasActive = go->activeInHierarchy();
        // Runs once links, counts and pose are all settled. A root has no parent to switch it off,
        // hence the true.
        go->RefreshActiveInHierarchy(parent_ ? parent_->gameObject()->activeInHierarchy() : true);
        if (wasActive && !go->activeInHierarchy()) RoutineScheduler::StopInactive();
    }
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    Moved();
}

void Transform::SetLocalRotation(const glm::quat& r) {
    localRotation_ = r;
    Moved();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    Moved();
}

glm::vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

glm::quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Multiplies scales per axis and ignores the rotations between levels, so a rotated child of an
// unevenly scaled parent gets an approximation.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Moved();
}

void Transform::SetRotation(const glm::quat& r) {
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * r : r;
    Moved();
}

// Both parts are converted before the single Moved call, so the hook cannot see a half-updated
// pose.
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * r : r;
    Moved();
}

glm::vec3 Transform::eulerAngles() const {
    return ToEulerZXY(rotation());
}
glm::vec3 Transform::localEulerAngles() const {
    return ToEulerZXY(localRotation_);
}
void Transform::SetEulerAngles(const glm::vec3& degrees) {
    SetRotation(FromEulerZXY(degrees));
}
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    SetLocalRotation(FromEulerZXY(degrees));
}

namespace {

// Out of line, so the common unrotated level does not pay for preparing them.
[[gnu::noinline]] glm::vec3 RotateAndScale(const glm::quat& r, const glm::vec3& s, const glm::vec3& v) {
    return r * (s * v);
}

[[gnu::noinline]] glm::vec3 UnscaleAndUnrotate(const glm::quat& r, const glm::vec3& s, const glm::vec3& v) {
    return SafeDivide(glm::inverse(r) * v, s);
}

}  // namespace

// Applies this level's scale, rotation and offset, then hands the result up the chain. At position
// (10, 0, 0) with scale 2 and no parent, local (1, 0, 0) becomes (12, 0, 0).
glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    const glm::vec3 q = localPosition_ + (IsUnrotated(localRotation_, localScale_)
                                              ? local
                                              : RotateAndScale(localRotation_, localScale_, local));
    return parent_ ? parent_->TransformPoint(q) : q;
}

// Undoes TransformPoint in reverse, from the root down: offset, then rotation, then scale. In the
// same example 12 - 10 = 2, and 2 / 2 = 1.
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    const glm::vec3 q = (parent_ ? parent_->InverseTransformPoint(world) : world) - localPosition_;
    return IsUnrotated(localRotation_, localScale_) ? q : UnscaleAndUnrotate(localRotation_, localScale_, q);
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

WorldFrame Transform::worldFrame() const {
    return parentFrame().Then(localPosition_, localRotation_, localScale_);
}

// A local delta is turned by the rotation but not scaled: at a yaw of 90 degrees, (0, 0, 1) moves
// the object one world unit along +X.
void Transform::Translate(const glm::vec3& delta, bool worldSpace) {
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, bool worldSpace) {
    glm::quat q = FromEulerZXY(eulerDegrees);
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

void Transform::Rotate(const glm::vec3& axis, float degrees, bool worldSpace) {
    // The axis may have any length except zero, which cannot be normalized.
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (worldSpace)
        SetRotation(q * rotation());
    else
        SetLocalRotation(localRotation_ * q);
}

// Swings the offset from the point and turns the object by the same rotation. About the origin and
// +Y, 90 degrees takes (1, 0, 0) to (0, 0, -1).
void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
    glm::vec3 dir = worldTarget - position();
    // A target closer than a millionth of a unit gives no usable direction, so the rotation is
    // left alone.
    if (glm::dot(dir, dir) < 1e-12f) return;
    // The left-handed form points +Z at the target, matching forward().
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Transform::AdjustColliderCount(int delta) {
    for (Transform* t = this; t; t = t->parent_) t->collidersInSubtree_ += delta;
}

void Transform::MarkColliderLayers(uint32_t bits) {
    // Every ancestor's bits hold its descendants', so the walk stops at the first that has them.
    for (Transform* t = this; t && (t->colliderLayers_ & bits) != bits; t = t->parent_)
        t->colliderLayers_ |= bits;
}

// Does nothing for subtrees without colliders or for a transform already queued, so repeated moves
// cost one hook call until physics sets the index back to -1. Only this transform's own index is
// checked, not its ancestors'.
void Transform::Moved() {
    if (collidersInSubtree_ > 0 && movedIndex_ < 0 && onSubtreeMoved) onSubtreeMoved(this);
}

}  // namespace engine
