// Cones and cylinders for the scenery. Triangles wind counter-clockwise seen from outside, as
// the engine's own shapes do.
#include "scene/SceneryMeshes.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/MeshLibrary.h"

namespace tumbleguard {
namespace {

// Generates cone, cylinder and dome meshes in code and puts them in the mesh library under the
// names the prop recipes use. The makers clamp their counts, fill a vertex list and an index list,
// and move both into the mesh. Cone and cylinder take their outlines from Rim and their end discs
// from AddCap. Rows that run round a shape hold one vertex more than there are segments, so index
// arithmetic never wraps. Registration has to run before a prop looks its mesh up by name, which
// BuildScenery does first.
constexpr int kMinSegments = 3;
constexpr int kMaxSegments = 64;

// Point s of a circle of radius 0.5. Sides and caps both call this with the same arguments, so
// their edges meet exactly; s == segments comes back to point 0, up to rounding.
glm::vec3 Rim(int s, int segments, float y) {
    const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
    return {0.5f * std::cos(a), y, 0.5f * std::sin(a)};
}

// A flat disc at height y facing straight up or down, as a fan.
void AddCap(std::vector<engine::Vertex>& v, std::vector<uint32_t>& idx, int segments, float y, bool up) {
    const glm::vec3 normal(0.f, up ? 1.f : -1.f, 0.f);
    // Indices count from the list's current size, so a cap can follow whatever is already in v. It
    // brings its own rim vertices because its normal differs from the side's, which keeps the edge
    // sharp.
    const auto centre = static_cast<uint32_t>(v.size());
    v.push_back({{0.f, y, 0.f}, normal});
    for (int s = 0; s <= segments; ++s) v.push_back({Rim(s, segments, y), normal});
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        const uint32_t a = centre + 1 + s, b = a + 1;
        // The rim runs from +x toward +z: clockwise seen from above.
        if (up)
            idx.insert(idx.end(), {centre, b, a});
        else
            idx.insert(idx.end(), {centre, a, b});
    }
}

}  // namespace

std::shared_ptr<engine::Mesh> MakeConeMesh(int segments, bool faceted) {
    segments = std::clamp(segments, kMinSegments, kMaxSegments);
    auto mesh = std::make_shared<engine::Mesh>(faceted ? "Pyramid" : "Cone");
    std::vector<engine::Vertex> v;
    std::vector<uint32_t> idx;
    const glm::vec3 apex(0.f, 0.5f, 0.f);
    // The side's normal leans out by the slope: rise 1 over a run of 0.5.
    auto sideNormal = [](float angle) {
        return glm::normalize(glm::vec3(std::cos(angle), 0.5f, std::sin(angle)));
    };
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    // Segments share no vertices: each adds its own three, so the apex can carry a different
    // normal per segment and a faceted side can stay flat.
    for (int s = 0; s < segments; ++s) {
        const glm::vec3 p0 = Rim(s, segments, -0.5f), p1 = Rim(s + 1, segments, -0.5f);
        const float a0 = step * static_cast<float>(s), a1 = a0 + step;
        const glm::vec3 n0 = faceted ? sideNormal(a0 + step * 0.5f) : sideNormal(a0);
        const glm::vec3 n1 = faceted ? n0 : sideNormal(a1);
        // The tip has no single outward direction, so each segment's apex vertex takes the one
        // halfway between its two edges.
        const glm::vec3 nTop = faceted ? n0 : sideNormal(a0 + step * 0.5f);
        const auto base = static_cast<uint32_t>(v.size());
        v.push_back({p0, n0});
        v.push_back({p1, n1});
        v.push_back({apex, nTop});
        idx.insert(idx.end(), {base, base + 2, base + 1});
    }
    AddCap(v, idx, segments, -0.5f, false);
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

std::shared_ptr<engine::Mesh> MakeCylinderMesh(int segments) {
    segments = std::clamp(segments, kMinSegments, kMaxSegments);
    auto mesh = std::make_shared<engine::Mesh>("Cylinder");
    std::vector<engine::Vertex> v;
    std::vector<uint32_t> idx;
    // Bottom and top vertices alternate, so column s sits at 2s and 2s + 1. These indices are
    // absolute, so the side must go into the list before the caps.
    for (int s = 0; s <= segments; ++s) {
        const glm::vec3 bottom = Rim(s, segments, -0.5f);
        const glm::vec3 normal = glm::normalize(glm::vec3(bottom.x, 0.f, bottom.z));
        v.push_back({bottom, normal});
        v.push_back({Rim(s, segments, 0.5f), normal});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
        const uint32_t b0 = 2 * s, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        idx.insert(idx.end(), {b0, t0, b1, b1, t0, t1});
    }
    AddCap(v, idx, segments, 0.5f, true);
    AddCap(v, idx, segments, -0.5f, false);
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

std::shared_ptr<engine::Mesh> MakeDomeMesh(int segments, int rings) {
    segments = std::clamp(segments, kMinSegments, kMaxSegments);
    rings = std::clamp(rings, 1, 32);
    auto mesh = std::make_shared<engine::Mesh>("Dome");
    std::vector<engine::Vertex> v;
    std::vector<uint32_t> idx;
    const float a = 0.5f, b = kSceneryDomeHeight;
    // From the top (ring 0) down to the rim on the ground; the ellipsoid's normal is its
    // gradient, (x / a^2, y / b^2, z / a^2).
    for (int r = 0; r <= rings; ++r) {
        // phi runs from 0 at the top to a quarter turn at the rim. Ring 0 is one point repeated,
        // so the first triangle of each quad below it has no area.
        const float phi = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float theta = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
            const glm::vec3 p(a * std::sin(phi) * std::cos(theta), b * std::cos(phi),
                              a * std::sin(phi) * std::sin(theta));
            v.push_back({p, glm::normalize(glm::vec3(p.x / (a * a), p.y / (b * b), p.z / (a * a)))});
        }
    }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // p1 lies directly below p0, one ring down. With 18 segments the stride is 19, so r =
            // 1, s = 2 gives p0 = 21 and p1 = 40.
            const uint32_t p0 = r * stride + s, p1 = p0 + stride;
            idx.insert(idx.end(), {p0, p0 + 1, p1, p0 + 1, p1 + 1, p1});
        }
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

// The Find checks make repeated calls cheap: a name already in the library keeps its mesh, and
// nothing is built again.
void RegisterSceneryMeshes() {
    // Smooth enough for a rounded look, few enough triangles for hundreds of copies.
    constexpr int kRoundSegments = 14;
    if (!engine::MeshLibrary::Find(kSceneryConeMesh))
        engine::MeshLibrary::Register(kSceneryConeMesh, MakeConeMesh(kRoundSegments, false));
    if (!engine::MeshLibrary::Find(kSceneryPyramidMesh))
        engine::MeshLibrary::Register(kSceneryPyramidMesh, MakeConeMesh(4, true));
    if (!engine::MeshLibrary::Find(kSceneryDomeMesh))
        engine::MeshLibrary::Register(kSceneryDomeMesh, MakeDomeMesh(kRoundSegments + 4, 5));
    if (!engine::MeshLibrary::Find(kSceneryCylinderMesh))
        engine::MeshLibrary::Register(kSceneryCylinderMesh, MakeCylinderMesh(kRoundSegments));
}

}  // namespace tumbleguard
