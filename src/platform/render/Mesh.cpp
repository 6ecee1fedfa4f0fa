// Mesh geometry, its validation and the procedural shapes.
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/core/Log.h"

namespace engine {
namespace {
uint64_t gNextMeshId = 1;
}

Mesh::Mesh(std::string n) : name(std::move(n)), id_(gNextMeshId++) {}

// Both checks run before anything is stored, so a refused call leaves the old geometry, bounds and
// version in place. Empty lists are accepted and reset the bounds to their default.
bool Mesh::SetData(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
    if (indices.size() % 3 != 0) {
        Log::Error("Mesh '" + name + "': index count " + std::to_string(indices.size()) +
                   " is not a multiple of 3; geometry not changed");
        return false;
    }
    for (uint32_t i : indices) {
        if (i >= vertices.size()) {
            Log::Error("Mesh '" + name + "': index " + std::to_string(i) + " past " +
                       std::to_string(vertices.size()) + " vertices; geometry not changed");
            return false;
        }
    }
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    bounds_ = Bounds{};
    if (!vertices_.empty()) {
        // Starting from a real vertex keeps the box tight when the mesh does not surround the
        // origin: x positions 2 and 5 give 2..5, not 0..5.
        bounds_.min = bounds_.max = vertices_.front().position;
        for (const Vertex& v : vertices_) {
            bounds_.min = glm::min(bounds_.min, v.position);
            bounds_.max = glm::max(bounds_.max, v.position);
        }
    }
    // Raised only on success, so a backend that caches uploads by version does not repeat one for
    // a refused call.
    ++version_;
    return true;
}

std::shared_ptr<Mesh> Mesh::Box(const glm::vec3& size) {
    auto mesh = std::make_shared<Mesh>("Box");
    const glm::vec3 h = size * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // One quad per face so each face gets its own flat normal.
    const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Picks an axis lying in the face. The y faces need x, because y is parallel to their
        // normal and the cross product below would be zero.
        const glm::vec3 a = glm::abs(n).y > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 b = glm::cross(n, a);
        const auto base = static_cast<uint32_t>(v.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Corners are built on a cube of half size 1, then scaled per axis: for n = (1, 0, 0), a
        // is y and b is z, so the first corner is (1, -1, -1) * h.
        for (const glm::vec2& c : corners) v.push_back({(n + a * c.x + b * c.y) * h, n});
        // Winding chosen so the triangle normal agrees with n (counter-clockwise seen from outside).
        const glm::vec3 e1 = v[base + 1].position - v[base].position;
        const glm::vec3 e2 = v[base + 2].position - v[base].position;
        // The cross product of a and b is n, so a positive size takes the first order. A size
        // negative along one of the face's own axes mirrors the corners and takes the other.
        if (glm::dot(glm::cross(e1, e2), n) >= 0.f)
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Plane(float width, float depth) {
    auto mesh = std::make_shared<Mesh>("Plane");
    const float x = width * 0.5f, z = depth * 0.5f;
    const glm::vec3 up(0, 1, 0);
    // The corner order makes the triangles face up like their normal: at size 2 by 2 the first two
    // edges are (0, 0, 2) and (2, 0, 2), whose cross product is (0, 4, 0).
    mesh->SetData({{{-x, 0, -z}, up}, {{-x, 0, z}, up}, {{x, 0, z}, up}, {{x, 0, -z}, up}},
                  {0, 1, 2, 0, 2, 3});
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    auto mesh = std::make_shared<Mesh>("Sphere");
    // Fewer than 3 segments or 2 rings would enclose no volume; the upper limits cap the mesh at
    // 257 * 257 = 66049 vertices.
    segments = std::clamp(segments, 3, 256);
    rings = std::clamp(rings, 2, 256);
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    for (int r = 0; r <= rings; ++r) {
        const float phi = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        // The seam column is stored twice, at angle 0 and at a full turn, so the index loop can
        // use s + 1 without wrapping.
        for (int s = 0; s <= segments; ++s) {
            const float theta = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi),
                              std::sin(phi) * std::sin(theta));
            v.push_back({n * radius, n});
        }
    }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            const uint32_t a = r * stride + s, b = a + stride;
            // This order faces outward. In the first and last ring one triangle of each quad
            // collapses at the pole, which costs indices but keeps the loop uniform.
            idx.insert(idx.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    }
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Pill(float width, float height, int segments) {
    auto mesh = std::make_shared<Mesh>("Pill");
    const float h = std::isfinite(height) ? std::max(std::abs(height), 1e-3f) : 1.f;
    // Width is never less than height, so reach cannot go negative: width 1 and height 2 become a
    // circle of diameter 2.
    const float w = std::isfinite(width) ? std::max(std::abs(width), h) : h;
    segments = std::clamp(segments, 1, 64);
    const float radius = h * 0.5f, reach = (w - h) * 0.5f;
    const glm::vec3 normal(0.f, 0.f, -1.f);
    // A fan from the centre: the outline is convex, so every triangle lies inside it. The rim
    // runs counter-clockwise seen from +z, so each triangle takes it backwards to face -z.
    std::vector<Vertex> v{{glm::vec3(0.f), normal}};
    for (int side = 0; side < 2; ++side) {
        const float cx = side == 0 ? reach : -reach;
        // The right arc runs from -90 to 90 degrees and the left one carries on from 90 to 270, so
        // the straight edges arise from joining arc ends.
        const float start = side == 0 ? -glm::half_pi<float>() : glm::half_pi<float>();
        for (int s = 0; s <= segments; ++s) {
            const float a = start + glm::pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            v.push_back({{cx + radius * std::cos(a), radius * std::sin(a), 0.f}, normal});
        }
    }
    std::vector<uint32_t> idx;
    const auto rim = static_cast<uint32_t>(v.size() - 1);
    // Rim vertices start at 1, after the centre, and the modulo closes the loop: with segments 1
    // the rim has 4 vertices and the last triangle is 0, 1, 4.
    for (uint32_t i = 0; i < rim; ++i) idx.insert(idx.end(), {0u, 1u + (i + 1) % rim, 1u + i});
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

}  // namespace engine
