// Runner figure: six ellipsoids that share no vertices, so the renderer finds the limbs as
// connected pieces of the mesh and swings them.
#include "scene/RunnerFigure.h"

#include <cmath>
#include <vector>

#include "platform/render/MeshLibrary.h"

namespace tumbleguard {
namespace {

// One ellipsoid of the figure. A piece takes segments * (rings - 1) + 2 vertices and 2 * segments
// * (rings - 1) triangles, so four limbs at 12 plus body and head at 24 give 96.
struct FigurePiece {
    glm::vec3 center;
    glm::vec3 radii;
    int segments;
    int rings;
};

// Legs, body, head and arms; few segments on the limbs, so the whole stays under 100 triangles.
constexpr FigurePiece kFigurePieces[] = {
    {{-0.085f, 0.18f, 0.f}, {0.07f, 0.18f, 0.07f}, 3, 3}, {{0.085f, 0.18f, 0.f}, {0.07f, 0.18f, 0.07f}, 3, 3},
    {{0.f, 0.52f, 0.f}, {0.2f, 0.25f, 0.16f}, 6, 3},      {{0.f, 0.85f, 0.01f}, {0.15f, 0.15f, 0.15f}, 6, 3},
    {{-0.255f, 0.5f, 0.f}, {0.06f, 0.17f, 0.06f}, 3, 3},  {{0.255f, 0.5f, 0.f}, {0.06f, 0.17f, 0.06f}, 3, 3},
};

// Appends after whatever `v` and `idx` already hold. Needs seg >= 3 and rings >= 2: with fewer
// rings there is no ring between the poles for the caps to join.
void AppendEllipsoid(std::vector<engine::Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 c, glm::vec3 r,
                     int seg, int rings) {
    const auto base = static_cast<uint32_t>(v.size());
    auto add = [&](glm::vec3 unit) {
        engine::Vertex x;
        x.position = c + unit * r;
        // Dividing by the radii gives the true ellipsoid normal; the plain unit direction is right
        // only for a sphere.
        x.normal = glm::normalize(unit / r);
        v.push_back(x);
    };
    add({0.f, 1.f, 0.f});
    for (int i = 1; i < rings; ++i) {
        const float phi = float(M_PI) * float(i) / float(rings);
        for (int s = 0; s < seg; ++s) {
            const float th = 2.f * float(M_PI) * float(s) / float(seg);
            add({std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)});
        }
    }
    add({0.f, -1.f, 0.f});
    const uint32_t bottom = static_cast<uint32_t>(v.size()) - 1;
    // Ring 0 is the one just below the top pole. The modulo closes the seam on existing vertices,
    // which keeps the piece connected: with seg 3, ring(0, 3) is ring(0, 0), or base + 1.
    auto ring = [&](int i, int s) { return base + 1 + uint32_t(i * seg + (s % seg)); };
    // The caps take s and s + 1 in opposite orders so that both wind counter-clockwise seen from
    // outside.
    for (int s = 0; s < seg; ++s) {
        idx.insert(idx.end(), {base, ring(0, s + 1), ring(0, s)});
        idx.insert(idx.end(), {bottom, ring(rings - 2, s), ring(rings - 2, s + 1)});
    }
    // Two triangles per column between neighbouring rings; runs once for rings = 3 and not at all
    // for 2.
    for (int i = 0; i + 1 < rings - 1; ++i)
        for (int s = 0; s < seg; ++s) {
            idx.insert(idx.end(), {ring(i, s), ring(i, s + 1), ring(i + 1, s)});
            idx.insert(idx.end(), {ring(i, s + 1), ring(i + 1, s + 1), ring(i + 1, s)});
        }
}

}  // namespace

std::shared_ptr<engine::Mesh> MakeRunnerFigure() {
    std::vector<engine::Vertex> verts;
    std::vector<uint32_t> idx;
    for (const FigurePiece& p : kFigurePieces)
        AppendEllipsoid(verts, idx, p.center, p.radii, p.segments, p.rings);
    auto mesh = std::make_shared<engine::Mesh>(kRunnerMeshName);
    mesh->SetData(std::move(verts), std::move(idx));
    mesh->posable = true;
    return mesh;
}

// Looks the name up first, so callers share one mesh, whereas MakeRunnerFigure builds a new,
// unregistered one on each call.
std::shared_ptr<engine::Mesh> RunnerFigureMesh() {
    if (auto m = engine::MeshLibrary::Find(kRunnerMeshName)) return m;
    auto m = MakeRunnerFigure();
    engine::MeshLibrary::Register(kRunnerMeshName, m);
    return m;
}

}  // namespace tumbleguard
