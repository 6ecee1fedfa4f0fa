// Finding a figure's limbs and building the default figure.
#include "platform/desktop/RunnerRig.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <tuple>

namespace engine {
namespace {

// Splits a figure into connected pieces, guesses from each piece's place which limb it is, and
// writes the joint data that the mesh vertex shader bends it by. Build joins vertices with this
// union-find, gathers each set into a Piece and classifies it by height and sideways offset.
// MakeRunnerMesh builds a figure from separate ellipsoids, so the same Build can tell its limbs
// apart.
struct RunnerRigUnion {
    std::vector<uint32_t> parent;
    explicit RunnerRigUnion(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    uint32_t Find(uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void Join(uint32_t a, uint32_t b) { parent[Find(a)] = Find(b); }
};

// Appends to v and idx, so several shapes can share one mesh. It needs at least 3 segments and 2
// rings, and non-zero radii. With 3 and 3 it adds 8 vertices (two poles and two rings of 3) and 12
// triangles.
void RunnerRigEllipsoid(std::vector<Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 c, glm::vec3 r, int seg,
                        int rings) {
    const auto base = static_cast<uint32_t>(v.size());
    auto add = [&](glm::vec3 unit) {
        Vertex x;
        x.position = c + unit * r;
        // Dividing by the radii gives the true ellipsoid normal; the unit direction alone would
        // tilt wrongly on stretched shapes.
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
    // Index 0 is the first ring below the top pole. The modulo closes the ring by leading the last
    // segment back to the first vertex.
    auto ring = [&](int i, int s) { return base + 1 + uint32_t(i * seg + (s % seg)); };
    for (int s = 0; s < seg; ++s) {
        // All triangles run counter-clockwise seen from outside, here and in the bands below.
        idx.insert(idx.end(), {base, ring(0, s + 1), ring(0, s)});
        idx.insert(idx.end(), {bottom, ring(rings - 2, s), ring(rings - 2, s + 1)});
    }
    for (int i = 0; i + 1 < rings - 1; ++i)
        for (int s = 0; s < seg; ++s) {
            idx.insert(idx.end(), {ring(i, s), ring(i, s + 1), ring(i + 1, s)});
            idx.insert(idx.end(), {ring(i, s + 1), ring(i + 1, s + 1), ring(i + 1, s)});
        }
}

}  // namespace

// Accepts any case and any ending: "RUNNER_2" passes, "Run" is too short.
bool RunnerRig::IsRunnerName(std::string_view name) {
    if (name.size() < 6) return false;
    std::string head(name.substr(0, 6));
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return head == "runner";
}

// On false, perVertex is empty, though height, floor and the limb counts may already be set.
bool RunnerRig::Build(const Mesh& mesh, RunnerRigData& out) {
    out = RunnerRigData{};
    const auto& verts = mesh.vertices();
    const auto& idx = mesh.indices();
    if (verts.empty() || idx.empty()) return false;
    const Bounds& b = mesh.bounds();
    // The small minimum keeps a flat mesh from causing a division by zero below.
    out.height = std::max(b.size().y, 1e-4f);
    out.floor = b.min.y;
    const float halfWidth = std::max({std::fabs(b.min.x - b.center().x), std::fabs(b.max.x - b.center().x), 1e-4f});

    // Pieces: vertices joined by triangles, and by sharing a position (split-normal seams).
    RunnerRigUnion sets(verts.size());
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        sets.Join(idx[t], idx[t + 1]);
        sets.Join(idx[t + 1], idx[t + 2]);
    }
    std::map<std::tuple<long, long, long>, uint32_t> byPosition;
    for (uint32_t i = 0; i < verts.size(); ++i) {
        // Positions are compared after rounding to 1/10000 unit, so 0.18001 and 0.18 match. Limbs
        // that share a vertex position with the body therefore merge into it.
        const glm::vec3 p = verts[i].position * 1e4f;
        auto key = std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
        auto [it, fresh] = byPosition.emplace(key, i);
        if (!fresh) sets.Join(i, it->second);
    }
    struct Piece {
        glm::vec3 sum{0.f};
        float top = -1e30f;
        int count = 0;
        RunnerPart part = RunnerPart::Body;
        float sign = 0.f;
    };
    std::map<uint32_t, Piece> pieces;
    for (uint32_t i = 0; i < verts.size(); ++i) {
        Piece& p = pieces[sets.Find(i)];
        p.sum += verts[i].position;
        p.top = std::max(p.top, verts[i].position.y);
        ++p.count;
    }
    // A figure skinned as one connected surface stops here, as it has no separate limbs to move.
    if (pieces.size() < 3) return false;
    for (auto& [root, p] : pieces) {
        const glm::vec3 c = p.sum / float(p.count);
        const float t = (c.y - b.min.y) / out.height;
        const float sx = (c.x - b.center().x) / halfWidth;
        // The leg test comes first and wins where heights overlap, between 0.3 and 0.4. In the
        // default figure the legs have t = 0.18 and offsets of about -0.33 and 0.24, while the
        // arms have t = 0.5 and about -0.91 and 0.82. The torso at t = 0.52 is too central for an
        // arm and stays Body.
        if (t < 0.4f && std::fabs(sx) > 0.05f) {
            p.part = RunnerPart::Leg;
            p.sign = sx > 0.f ? 1.f : -1.f;
            ++out.legs;
        } else if (t >= 0.3f && t <= 0.8f && std::fabs(sx) > 0.45f) {
            p.part = RunnerPart::Arm;
            p.sign = sx > 0.f ? -1.f : 1.f;  // each arm swings with the opposite leg
            ++out.arms;
        } else if (t > 0.75f && std::fabs(sx) < 0.3f) {
            p.part = RunnerPart::Head;
        }
    }
    // Two limb pieces of either kind are enough.
    if (out.legs + out.arms < 2) return false;
    out.perVertex.resize(verts.size());
    for (uint32_t i = 0; i < verts.size(); ++i) {
        const uint32_t root = sets.Find(i);
        const Piece& p = pieces[root];
        const glm::vec3 c = p.sum / float(p.count);
        // Joints sit a little below the top of the limb, where it meets the body.
        const float joint = p.top - 0.03f * out.height;
        // The order must match aRig in the mesh vertex shader. A default leg tops out at 0.36 in a
        // figure of height 1, so its joint is at 0.33.
        out.perVertex[i] = {joint, c.z, p.sign, float(static_cast<int>(p.part))};
    }
    return true;
}

std::shared_ptr<Mesh> RunnerRig::MakeRunnerMesh() {
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // The six shapes overlap but share no vertex position, so Build sees six pieces. Feet stand at
    // y = 0 and the head ends at 1.
    RunnerRigEllipsoid(v, idx, {-0.085f, 0.18f, 0.f}, {0.07f, 0.18f, 0.07f}, 3, 3);  // legs
    RunnerRigEllipsoid(v, idx, {0.085f, 0.18f, 0.f}, {0.07f, 0.18f, 0.07f}, 3, 3);
    RunnerRigEllipsoid(v, idx, {0.f, 0.52f, 0.f}, {0.2f, 0.25f, 0.16f}, 6, 3);  // body
    RunnerRigEllipsoid(v, idx, {0.f, 0.85f, 0.01f}, {0.15f, 0.15f, 0.15f}, 6, 3);  // head
    RunnerRigEllipsoid(v, idx, {-0.255f, 0.5f, 0.f}, {0.06f, 0.17f, 0.06f}, 3, 3);  // arms
    RunnerRigEllipsoid(v, idx, {0.255f, 0.5f, 0.f}, {0.06f, 0.17f, 0.06f}, 3, 3);
    auto mesh = std::make_shared<Mesh>("Runner");
    mesh->SetData(std::move(v), std::move(idx));
    return mesh;
}

}  // namespace engine
