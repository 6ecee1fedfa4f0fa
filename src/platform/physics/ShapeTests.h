// Exact overlap tests of a query sphere against the collider shapes, and each shape's world AABB.
// Touching counts as overlapping; degenerate inputs (zero-length capsule, zero quaternion) stay defined.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/Aabb.h"

namespace engine {

// A negative radius is an empty sphere: it overlaps nothing.
bool SphereOverlapsSphere(const glm::vec3& c0, float r0, const glm::vec3& c1, float r1);

// Oriented box given by center, half extents (signs ignored) and rotation (normalised here; a zero
// quaternion is read as identity so a default-constructed rotation cannot poison the result).
bool SphereOverlapsBox(const glm::vec3& center, float radius, const glm::vec3& boxCenter,
                       const glm::vec3& halfExtents, const glm::quat& rotation);

// Capsule = segment p0-p1 swept by capsuleRadius; p0 == p1 is a sphere.
bool SphereOverlapsCapsule(const glm::vec3& center, float radius, const glm::vec3& p0, const glm::vec3& p1,
                           float capsuleRadius);

// Squared distance from p to segment a-b; safe for a == b.
float SquaredDistancePointSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);

// World bounds, padded by a few ulps so they always contain what the exact tests accept.
Aabb SphereAabb(const glm::vec3& center, float radius);
Aabb BoxAabb(const glm::vec3& boxCenter, const glm::vec3& halfExtents, const glm::quat& rotation);
Aabb CapsuleAabb(const glm::vec3& p0, const glm::vec3& p1, float capsuleRadius);

}  // namespace engine
