// Finding a figure's limbs from its connected pieces.
#include "platform/desktop/FigureRig.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace engine {
namespace {

// Splits a mesh into connected pieces with a union-find over its vertices, then labels each piece
// from where its centroid lies in the mesh bounds. Build joins vertices first, gathers sums per
// root, classifies the pieces and last copies each piece's result to its vertices. The root that
// Find returns is the key of a piece, so no Join may come after the pieces are gathered.
struct FigureRigUnion {
    std::vector<uint32_t> parent;
    explicit FigureRigUnion(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    // Shortens the path while climbing by pointing each visited vertex at its grandparent, so even
    // a lookup writes to parent.
    uint32_t Find(uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void Join(uint32_t a, uint32_t b) { parent[Find(a)] = Find(b); }
};

}  // namespace

bool FigureRig::Build(const Mesh& mesh, FigureRigData& out) {
    out = FigureRigData{};
    const auto& verts = mesh.vertices();
    const auto& idx = mesh.indices();
    if (verts.empty() || idx.empty()) return false;
    const Bounds& b = mesh.bounds();
    out.height = std::max(b.size().y, 1e-4f);
    out.floor = b.min.y;
    const float halfWidth =
        std::max({std::fabs(b.min.x - b.center().x), std::fabs(b.max.x - b.center().x), 1e-4f});

    // Pieces: vertices joined by triangles, and by sharing a position (split-normal seams).
    FigureRigUnion sets(verts.size());
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        sets.Join(idx[t], idx[t + 1]);
        sets.Join(idx[t + 1], idx[t + 2]);
    }
    std::map<std::tuple<long, long, long>, uint32_t> byPosition;
    for (uint32_t i = 0; i < verts.size(); ++i) {
        const glm::vec3 p = verts[i].position * 1e4f;
        auto key = std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
        auto [it, fresh] = byPosition.emplace(key, i);
        if (!fresh) sets.Join(i, it->second);
    }
    struct Piece {
        glm::vec3 sum{0.f};
        float top = -1e30f;
        float minX = 1e30f, maxX = -1e30f;
        int count = 0;
        FigurePart part = FigurePart::Body;
        float sign = 0.f;
    };
    std::map<uint32_t, Piece> pieces;
    for (uint32_t i = 0; i < verts.size(); ++i) {
        Piece& p = pieces[sets.Find(i)];
        p.sum += verts[i].position;
        p.top = std::max(p.top, verts[i].position.y);
        p.minX = std::min(p.minX, verts[i].position.x);
        p.maxX = std::max(p.maxX, verts[i].position.x);
        ++p.count;
    }
    if (pieces.size() < 3) return false;
    for (auto& [root, p] : pieces) {
        const glm::vec3 c = p.sum / float(p.count);
        const float t = (c.y - b.min.y) / out.height;
        const float sx = (c.x - b.center().x) / halfWidth;
        if (t < 0.4f && std::fabs(sx) > 0.05f) {
            p.part = FigurePart::Leg;
            p.sign = sx > 0.f ? 1.f : -1.f;
            ++out.legs;
        } else if (t >= 0.3f && t <= 0.8f && std::fabs(sx) > 0.45f) {
            p.part = FigurePart::Arm;
            p.sign = sx > 0.f ? -1.f : 1.f;  // each arm swings with the opposite leg
            ++out.arms;
        } else if (t > 0.75f && std::fabs(sx) < 0.3f) {
            p.part = FigurePart::Head;
        }
    }
    if (out.legs + out.arms < 2) return false;
    out.perVertex.resize(verts.size());
    for (uint32_t i = 0; i < verts.size(); ++i) {
        const uint32_t root = sets.Find(i);
        const Piece& p = pieces[root];
        const glm::vec3 c = p.sum / float(p.count);
        // A limb turns about the centre of its rounded top (half its width below the top): the
        // cap then stays where it is at every angle, so a top sunk into the body never shows a gap.
        const float joint = p.top - 0.5f * (p.maxX - p.minX);
        out.perVertex[i] = {joint, c.z, p.sign, float(static_cast<int>(p.part))};
    }
    return true;
}

}  // namespace engine
