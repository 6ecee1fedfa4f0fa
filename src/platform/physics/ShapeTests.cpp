// Exact sphere-vs-shape tests; the broadphase only narrows candidates, these decide.
#include "platform/physics/ShapeTests.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {
namespace {

glm::quat SafeUnit(const glm::quat& q) {
    const float len2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(len2 > 1e-30f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Skip the sqrt for the common already-unit case; within this tolerance the scale error is below
    // float noise of the rotated offsets.
    if (std::fabs(len2 - 1.0f) < 1e-6f) return q;
    const float inv = 1.0f / std::sqrt(len2);
    return glm::quat(q.w * inv, q.x * inv, q.y * inv, q.z * inv);
}

// Same padding as SphereAabb, see there.
Aabb Padded(const glm::vec3& center, const glm::vec3& half) {
    const glm::vec3 pad = (glm::abs(center) + half) * 4e-7f;
    return Aabb::FromCenterHalf(center, half + pad);
}

// Touching counts: compare squared distance with the squared sum, after rejecting empty spheres.
bool WithinRadius(float dist2, float radiusSum) {
    return radiusSum >= 0.0f && dist2 <= radiusSum * radiusSum;
}

}  // namespace

bool SphereOverlapsBox(const glm::vec3& center, float radius, const glm::vec3& boxCenter,
                       const glm::vec3& halfExtents, const glm::quat& rotation) {
    if (radius < 0.0f) return false;
    const glm::vec3 half = glm::abs(halfExtents);
    // Work in the box frame: there the closest point is a per-axis clamp.
    const glm::vec3 local = glm::conjugate(SafeUnit(rotation)) * (center - boxCenter);
    const glm::vec3 closest = glm::clamp(local, -half, half);
    const glm::vec3 d = local - closest;
    return WithinRadius(glm::dot(d, d), radius);
}

float SquaredDistancePointSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const glm::vec3 ap = p - a;
    const float len2 = glm::dot(ab, ab);
    float t = 0.0f;
    // A zero-length segment would divide by zero; it is the point a.
    if (len2 > 0.0f) t = glm::clamp(glm::dot(ap, ab) / len2, 0.0f, 1.0f);
    const glm::vec3 d = ap - ab * t;
    return glm::dot(d, d);
}

bool SphereOverlapsCapsule(const glm::vec3& center, float radius, const glm::vec3& p0, const glm::vec3& p1,
                           float capsuleRadius) {
    if (radius < 0.0f || capsuleRadius < 0.0f) return false;
    return WithinRadius(SquaredDistancePointSegment(center, p0, p1), radius + capsuleRadius);
}

Aabb BoxAabb(const glm::vec3& boxCenter, const glm::vec3& halfExtents, const glm::quat& rotation) {
    // World half extent along each axis = |R| * half, the tight bound of the rotated box.
    const glm::mat3 r = glm::mat3_cast(SafeUnit(rotation));
    const glm::vec3 half = glm::abs(halfExtents);
    glm::vec3 world;
    for (int axis = 0; axis < 3; ++axis) {
        world[axis] =
            std::fabs(r[0][axis]) * half.x + std::fabs(r[1][axis]) * half.y + std::fabs(r[2][axis]) * half.z;
    }
    return Padded(boxCenter, world);
}

void RoundedBox::Set(const glm::vec3& center, const glm::vec3& half, float radius, const glm::vec3& axisX,
                     const glm::vec3& axisY, const glm::vec3& axisZ) {
    for (int c = 0; c < 3; ++c) {
        float* const row = c == 0 ? x : (c == 1 ? y : z);
        row[0] = axisX[c];
        row[1] = axisY[c];
        row[2] = axisZ[c];
        row[3] = center[c];
        extent[c] = half[c];
    }
    extent[3] = radius;
}

RoundedBox RoundedBox::Sphere(const glm::vec3& center, float radius) {
    RoundedBox s;
    s.Set(center, glm::vec3(0.0f), radius, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    return s;
}

RoundedBox RoundedBox::Box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation) {
    // Columns of the box-to-world rotation are the box axes in world space, so they are the rows of its
    // inverse.
    const glm::mat3 r = glm::mat3_cast(SafeUnit(rotation));
    RoundedBox s;
    s.Set(center, glm::abs(halfExtents), 0.0f, r[0], r[1], r[2]);
    return s;
}

RoundedBox RoundedBox::Capsule(const glm::vec3& p0, const glm::vec3& p1, float capsuleRadius) {
    RoundedBox s;
    const glm::vec3 center = (p0 + p1) * 0.5f;
    const glm::vec3 axis = p1 - p0;
    const float len = std::sqrt(glm::dot(axis, axis));
    // A zero-length segment keeps the identity frame and zero half extents: a sphere.
    if (!(len > 0.0f) || !std::isfinite(len)) {
        s.Set(center, glm::vec3(0.0f), capsuleRadius, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
        return s;
    }
    const glm::vec3 z = axis / len;
    // Any two unit axes perpendicular to z (branch-light orthonormal basis, stable for every direction).
    const float sign = std::copysign(1.0f, z.z);
    const float a = -1.0f / (sign + z.z);
    const float b = z.x * z.y * a;
    s.Set(center, glm::vec3(0.0f, 0.0f, len * 0.5f), capsuleRadius,
          glm::vec3(1.0f + sign * z.x * z.x * a, sign * b, -sign * z.x),
          glm::vec3(b, sign + z.y * z.y * a, -z.y), z);
    return s;
}

Aabb CapsuleAabb(const glm::vec3& p0, const glm::vec3& p1, float capsuleRadius) {
    const glm::vec3 r(std::fabs(capsuleRadius));
    const glm::vec3 lo = glm::min(p0, p1) - r;
    const glm::vec3 hi = glm::max(p0, p1) + r;
    return Padded((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

}  // namespace engine
