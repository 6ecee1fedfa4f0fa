// Runner figure: capsules that share no vertices, so the renderer finds the limbs as connected
// pieces of the mesh and swings each about the centre of its upper cap. That centre lies inside
// the body, and a sphere turned about its own centre stays in place, so no swing opens a gap.
#include "scene/RunnerFigure.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/render/MeshLibrary.h"

namespace tumbleguard {
namespace {

// Sizes in figure units (one unit tall). Limbs get few segments: at crowd size they are a few
// pixels wide, and smooth normals round them off; the head gets the most, it reads first.
constexpr float kLegRadius = 0.068f;
constexpr float kLegX = 0.075f;
constexpr float kHipY = 0.36f;
constexpr float kArmRadius = 0.055f;
constexpr float kArmX = 0.155f;
constexpr float kShoulderY = 0.6f;
constexpr float kHandY = 0.4f;
constexpr float kHeadRadius = 0.165f;
constexpr float kHeadY = 1.f - kHeadRadius;

RunnerFigureLayout MakeLayout() {
    RunnerFigureLayout f;
    f.body = {{0.f, 0.43f, 0.f}, 0.16f, {0.17f, 0.15f, 0.14f}, 10, 2, 2};
    f.head = {{0.f, kHeadY, 0.01f}, 0.f, glm::vec3(kHeadRadius), 12, 3, 3};
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.f : 1.f;
        f.legs[side] = {{sx * kLegX, kLegRadius, 0.f}, kHipY - kLegRadius, glm::vec3(kLegRadius), 6, 1, 2};
        f.arms[side] = {{sx * kArmX, kHandY, 0.f}, kShoulderY - kHandY, glm::vec3(kArmRadius), 6, 1, 2};
    }
    return f;
}

}  // namespace

const RunnerFigureLayout& RunnerFigureShape() {
    static const RunnerFigureLayout layout = MakeLayout();
    return layout;
}

void AppendFigureCapsule(const FigureCapsule& c, std::vector<engine::Vertex>& v, std::vector<uint32_t>& idx) {
    const int seg = std::max(3, c.segments);
    const int topRings = std::max(1, c.topRings), bottomRings = std::max(1, c.bottomRings);
    const auto base = static_cast<uint32_t>(v.size());
    const float topY = c.center.y + std::max(0.f, c.length);
    // unit: the direction on the unit sphere; capY: the centre of the cap it belongs to.
    auto add = [&](glm::vec3 unit, float capY) {
        engine::Vertex x;
        x.position = glm::vec3(c.center.x, capY, c.center.z) + unit * c.radii;
        x.normal = glm::normalize(unit / c.radii);
        v.push_back(x);
    };
    auto ringAt = [&](float phi, float capY) {
        for (int s = 0; s < seg; ++s) {
            const float th = 2.f * glm::pi<float>() * float(s) / float(seg);
            add({std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)}, capY);
        }
    };
    add({0.f, 1.f, 0.f}, topY);
    int rings = 0;
    for (int i = 1; i <= topRings; ++i, ++rings)
        ringAt(0.5f * glm::pi<float>() * float(i) / float(topRings), topY);
    // An ellipsoid has one equator; a capsule repeats it at the lower cap, the side between.
    const int firstBottom = c.length > 0.f ? 0 : 1;
    for (int j = firstBottom; j < bottomRings; ++j, ++rings)
        ringAt(0.5f * glm::pi<float>() * (1.f + float(j) / float(bottomRings)), c.center.y);
    add({0.f, -1.f, 0.f}, c.center.y);
    const uint32_t bottom = static_cast<uint32_t>(v.size()) - 1;
    auto ring = [&](int i, int s) { return base + 1 + uint32_t(i * seg + (s % seg)); };
    for (int s = 0; s < seg; ++s) {
        idx.insert(idx.end(), {base, ring(0, s + 1), ring(0, s)});
        idx.insert(idx.end(), {bottom, ring(rings - 1, s), ring(rings - 1, s + 1)});
    }
    for (int i = 0; i + 1 < rings; ++i)
        for (int s = 0; s < seg; ++s) {
            idx.insert(idx.end(), {ring(i, s), ring(i, s + 1), ring(i + 1, s)});
            idx.insert(idx.end(), {ring(i, s + 1), ring(i + 1, s + 1), ring(i + 1, s)});
        }
}

std::shared_ptr<engine::Mesh> MakeRunnerFigure() {
    const RunnerFigureLayout& f = RunnerFigureShape();
    std::vector<engine::Vertex> verts;
    std::vector<uint32_t> idx;
    for (const FigureCapsule* p : {&f.legs[0], &f.legs[1], &f.body, &f.head, &f.arms[0], &f.arms[1]})
        AppendFigureCapsule(*p, verts, idx);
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
