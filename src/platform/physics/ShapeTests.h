// Exact overlap tests of a query sphere against the collider shapes, and each shape's world AABB.
// Touching counts as overlapping; degenerate inputs (zero-length capsule, zero quaternion) stay defined.
#pragma once

#include <algorithm>
#include <cmath>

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

// Sphere, box and capsule in one form prepared once for many sphere tests: the points within `radius` of
// a box with half extents `half` around `center`, axes given as the rows of the world-to-box rotation.
// A sphere is a zero box, a capsule a box that is a segment along its z. The test is then the same few
// branch-free operations whatever the shape, with no quaternion work per test.
struct RoundedBox {
    glm::vec3 center{0.0f};
    glm::vec3 half{0.0f};  // non-negative
    float radius = 0.0f;   // negative: empty, overlaps nothing
    glm::vec3 axisX{1.0f, 0.0f, 0.0f}, axisY{0.0f, 1.0f, 0.0f}, axisZ{0.0f, 0.0f, 1.0f};

    static RoundedBox Sphere(const glm::vec3& center, float radius);
    // Same conventions as SphereOverlapsBox: signs of the half extents ignored, zero quaternion = identity.
    static RoundedBox Box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation);
    static RoundedBox Capsule(const glm::vec3& p0, const glm::vec3& p1, float capsuleRadius);
};

// For a sphere shape the result is bit-identical to SphereOverlapsSphere; for the others it agrees up to
// float rounding at exact touches, and the shape's *Aabb still bounds every accepted contact.
inline bool SphereOverlapsRoundedBox(const glm::vec3& center, float radius, const RoundedBox& s) {
    const glm::vec3 d = center - s.center;
    const float lx = s.axisX.x * d.x + s.axisX.y * d.y + s.axisX.z * d.z;
    const float ly = s.axisY.x * d.x + s.axisY.y * d.y + s.axisY.z * d.z;
    const float lz = s.axisZ.x * d.x + s.axisZ.y * d.y + s.axisZ.z * d.z;
    // Offset past the box per axis (exactly l when half is zero).
    const float ex = lx - std::max(-s.half.x, std::min(lx, s.half.x));
    const float ey = ly - std::max(-s.half.y, std::min(ly, s.half.y));
    const float ez = lz - std::max(-s.half.z, std::min(lz, s.half.z));
    const float reach = radius + s.radius;
    // Both radii non-negative, as SphereOverlapsSphere demands; & keeps it free of branches.
    return (radius >= 0.0f) & (s.radius >= 0.0f) & (ex * ex + ey * ey + ez * ez <= reach * reach);
}

// World bounds, padded by a few ulps of their magnitude so they always contain what the exact tests accept
// (rounding in an exact test can then never accept a touch the broadphase rejected on the AABB).
// Scalar per axis: built from vector temporaries it stalled on store forwarding, and runners call it
// every frame.
inline Aabb SphereAabb(const glm::vec3& center, float radius) {
    const float r = std::fabs(radius);
    const float hx = r + (std::fabs(center.x) + r) * 4e-7f;
    const float hy = r + (std::fabs(center.y) + r) * 4e-7f;
    const float hz = r + (std::fabs(center.z) + r) * 4e-7f;
    return {{center.x - hx, center.y - hy, center.z - hz}, {center.x + hx, center.y + hy, center.z + hz}};
}
Aabb BoxAabb(const glm::vec3& boxCenter, const glm::vec3& halfExtents, const glm::quat& rotation);
Aabb CapsuleAabb(const glm::vec3& p0, const glm::vec3& p1, float capsuleRadius);

}  // namespace engine
