// Axis-aligned bounding box shared by the broadphase and the shape tests.
// Closed intervals: boxes that only touch overlap, matching the exact shape tests.
#pragma once

#include <glm/vec3.hpp>

namespace engine {

struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    static Aabb FromCenterHalf(const glm::vec3& center, const glm::vec3& half) {
        return {center - half, center + half};
    }
    static Aabb FromSphere(const glm::vec3& center, float radius) {
        return FromCenterHalf(center, glm::vec3(radius));
    }

    // False for NaN corners and for inverted boxes; such a box stands for "nothing" and overlaps nothing.
    bool IsValid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
    // Callers pass valid boxes: an inverted box would pass this test against a larger one.
    bool Overlaps(const Aabb& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
    bool Contains(const glm::vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    glm::vec3 Extent() const { return max - min; }
};

}  // namespace engine
