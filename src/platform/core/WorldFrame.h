// The map from an object's local space to world space, composed down the hierarchy. A walk over
// a subtree (physics keeping a crowd's bounds current) composes one frame per level instead of
// walking the parent chain again for every object in it.
#pragma once
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// A pose that neither rotates nor scales (most of a scene's, every crowd member's) maps a point by
// its offset alone: the full products give the same values, at a quaternion or matrix product.
// Compared as bits, a few integer compares; a pose with a negative zero takes the full products,
// which are as right.
inline bool IsUnrotated(const glm::quat& r, const glm::vec3& s) {
    static const glm::quat kNoRotation(1.f, 0.f, 0.f, 0.f);
    static const glm::vec3 kUnitScale(1.f);
    return std::memcmp(&r, &kNoRotation, sizeof r) == 0 && std::memcmp(&s, &kUnitScale, sizeof s) == 0;
}

struct WorldFrame {
    // Points go through the full matrix, which stays exact for a rotated child of a parent with
    // non-uniform scale. Rotation and scale are the same products Transform::rotation() and
    // lossyScale() form, in the same order, so they agree bit for bit.
    glm::mat3 linear{1.f};
    glm::vec3 origin{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 lossyScale{1.f};
    bool identity = true;   // world space itself: nothing to apply
    bool unrotated = true;  // neither rotated nor scaled: points only move by the origin

    glm::vec3 TransformPoint(const glm::vec3& p) const {
        return identity ? p : unrotated ? p + origin : linear * p + origin;
    }
    glm::quat Rotate(const glm::quat& local) const { return unrotated ? local : rotation * local; }
    glm::vec3 Scale(const glm::vec3& local) const { return unrotated ? local : lossyScale * local; }

    // This frame followed by a child's local pose: the child's own world frame.
    WorldFrame Then(const glm::vec3& localPosition, const glm::quat& localRotation,
                    const glm::vec3& localScale) const {
        WorldFrame f;
        f.identity = false;
        f.origin = TransformPoint(localPosition);
        if (unrotated && IsUnrotated(localRotation, localScale)) return f;
        f.unrotated = false;
        glm::mat3 local = glm::mat3_cast(localRotation);
        local[0] *= localScale.x;
        local[1] *= localScale.y;
        local[2] *= localScale.z;
        f.linear = unrotated ? local : linear * local;
        f.rotation = Rotate(localRotation);
        f.lossyScale = Scale(localScale);
        return f;
    }
};

}  // namespace engine
