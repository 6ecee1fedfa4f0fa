// Scene fingerprint: FNV-style mixing of millimetre-quantized positions and rotations. Objects placed
// in screen pixels (screen-space particles) are left out: they follow the window's size, not the game;
// so are overlay canvases, which only a window has, and other objects that are not the game
// (inStateHash false on their root): a run hashes the same whatever service stands beside it.
#include "platform/core/StateHash.h"

#include <cmath>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Canvas.h"

namespace engine {
namespace {

int64_t Quantize(float v) {
    // 1.2346 becomes 1235, so differences well below a thousandth usually vanish. NaN and infinity
    // have no integer value for llround to return, hence the 0.
    return std::isfinite(v) ? static_cast<int64_t>(std::llround(double(v) * 1000.0)) : 0;
}

std::vector<const Transform*> OverlayRoots() {
    std::vector<const Transform*> roots;
    for (const Canvas* c : Canvas::All())
        if (c->overlay) roots.push_back(c->transform());
    return roots;
}

bool UnderAny(const Transform* t, const std::vector<const Transform*>& roots) {
    for (; t; t = t->parent())
        for (const Transform* root : roots)
            if (t == root) return true;
    return false;
}

}  // namespace

// The running hash feeds its own shifts, so order counts: mixing the same values in another
// sequence generally gives a different result.
uint64_t HashMix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
    return hash * 0x100000001B3ull;
}

uint64_t SceneStateHash() {
    uint64_t h = 0xCBF29CE484222325ull;
    const std::vector<const Transform*> overlays = OverlayRoots();  // none headless
    for (const auto& go : World::Objects()) {
        if (!go || go->isDestroying() || !go->activeInHierarchy()) continue;
        if (!go->transform()->root()->gameObject()->inStateHash) continue;
        if (const auto* ps = go->GetComponent<ParticleSystem>(); ps && ps->screenSpace) continue;
        if (!overlays.empty() && UnderAny(go->transform(), overlays)) continue;
        glm::vec3 p = go->transform()->position();
        glm::quat r = go->transform()->rotation();
        for (float v : {p.x, p.y, p.z, r.x, r.y, r.z, r.w})
            h = HashMix(h, static_cast<uint64_t>(Quantize(v)));
    }
    return h;
}

}  // namespace engine
