// Exact overlap tests of a query sphere against the collider shapes, and each shape's world AABB.
// Touching counts as overlapping; degenerate inputs (zero-length capsule, zero quaternion) stay defined.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "platform/physics/Aabb.h"

namespace engine {

// A negative radius is an empty sphere: it overlaps nothing. Inline and without branches: a crowd's
// probes run it on every candidate, and whether one hits is hard to predict.
inline bool SphereOverlapsSphere(const glm::vec3& c0, float r0, const glm::vec3& c1, float r1) {
    const glm::vec3 d = c1 - c0;
    const float reach = r0 + r1;
    // Both radii non-negative (NaN fails too), so reach is too; touching counts.
    return (r0 >= 0.0f) & (r1 >= 0.0f) & (glm::dot(d, d) <= reach * reach);
}

// Oriented box given by center, half extents (signs ignored) and rotation (normalised here; a zero
// quaternion is read as identity so a default-constructed rotation cannot poison the result).
bool SphereOverlapsBox(const glm::vec3& center, float radius, const glm::vec3& boxCenter,
                       const glm::vec3& halfExtents, const glm::quat& rotation);

// Capsule = segment p0-p1 swept by capsuleRadius; p0 == p1 is a sphere.
bool SphereOverlapsCapsule(const glm::vec3& center, float radius, const glm::vec3& p0, const glm::vec3& p1,
                           float capsuleRadius);

// Squared distance from p to segment a-b; safe for a == b.
float SquaredDistancePointSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);

// Sphere, box and capsule in one form prepared once for many sphere tests: the points within a radius of
// a box with non-negative half extents around a center, with the box axes as the rows of the world-to-box
// rotation. A sphere is a zero box, a capsule a box that is a segment along its z. The test is then the
// same few branch-free operations whatever the shape, with no quaternion work per test.
// Packed into one cache line in the order the test reads it: lanes 0-2 of `x`, `y` and `z` hold that
// component of the three box axes, lane 3 the center's; `extent` holds the half extents, then the radius
// (negative: empty, overlaps nothing).
struct alignas(64) RoundedBox {
    float x[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float y[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float z[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    float extent[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    static RoundedBox Sphere(const glm::vec3& center, float radius);
    // Same conventions as SphereOverlapsBox: signs of the half extents ignored, zero quaternion = identity.
    static RoundedBox Box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation);
    static RoundedBox Capsule(const glm::vec3& p0, const glm::vec3& p1, float capsuleRadius);

    glm::vec3 Center() const { return {x[3], y[3], z[3]}; }
    glm::vec3 Half() const { return {extent[0], extent[1], extent[2]}; }
    float Radius() const { return extent[3]; }
    glm::vec3 Axis(int i) const { return {x[i], y[i], z[i]}; }

  private:
    void Set(const glm::vec3& center, const glm::vec3& half, float radius, const glm::vec3& axisX,
             const glm::vec3& axisY, const glm::vec3& axisZ);
};

// For a sphere shape the result is bit-identical to SphereOverlapsSphere; for the others it agrees up to
// float rounding at exact touches, and the shape's *Aabb still bounds every accepted contact. The SSE2
// path does the scalar path's operations in the same order, so both give the same answer bit for bit.
inline bool SphereOverlapsRoundedBox(const glm::vec3& center, float radius, const RoundedBox& s) {
    const float dx = center.x - s.x[3];
    const float dy = center.y - s.y[3];
    const float dz = center.z - s.z[3];
    const float reach = radius + s.extent[3];
#if defined(__SSE2__)
    // The three axes at once: lane k of `l` is axis k . d; lane 3 carries junk that is never read.
    const __m128 l = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(s.x), _mm_set1_ps(dx)),
                                           _mm_mul_ps(_mm_load_ps(s.y), _mm_set1_ps(dy))),
                                _mm_mul_ps(_mm_load_ps(s.z), _mm_set1_ps(dz)));
    const __m128 half = _mm_load_ps(s.extent);
    const __m128 negHalf = _mm_xor_ps(half, _mm_set1_ps(-0.0f));
    // max(-h, min(l, h)) with the operand order of std::max / std::min, so NaN and signed zeros agree.
    const __m128 e = _mm_sub_ps(l, _mm_max_ps(_mm_min_ps(half, l), negHalf));
    const __m128 e2 = _mm_mul_ps(e, e);
    const __m128 sum = _mm_add_ss(_mm_add_ss(e2, _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(1, 1, 1, 1))),
                                  _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(2, 2, 2, 2)));
    const float dist2 = _mm_cvtss_f32(sum);
#else
    const float lx = s.x[0] * dx + s.y[0] * dy + s.z[0] * dz;
    const float ly = s.x[1] * dx + s.y[1] * dy + s.z[1] * dz;
    const float lz = s.x[2] * dx + s.y[2] * dy + s.z[2] * dz;
    // Offset past the box per axis (exactly l when half is zero).
    const float ex = lx - std::max(-s.extent[0], std::min(lx, s.extent[0]));
    const float ey = ly - std::max(-s.extent[1], std::min(ly, s.extent[1]));
    const float ez = lz - std::max(-s.extent[2], std::min(lz, s.extent[2]));
    const float dist2 = ex * ex + ey * ey + ez * ez;
#endif
    // Both radii non-negative, as SphereOverlapsSphere demands; & keeps it free of branches.
    return (radius >= 0.0f) & (s.extent[3] >= 0.0f) & (dist2 <= reach * reach);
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
