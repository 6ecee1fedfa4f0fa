// Layered broadphase for the road: a hierarchical hash grid over (x, z) that answers AABB queries exactly
// (same set as testing every proxy) with no heap traffic per Query or per Move once warmed up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/physics/Aabb.h"

namespace engine {

// Each proxy lives in exactly one cell: the cell of its min corner on the finest level whose cells are at
// least as large as the proxy (it then spans at most two cells per axis there). A query therefore looks at
// its own cells plus one more row and column on the min side, per level in use, and never sees a proxy
// twice. Cells are powers of two so cell indices are exact, and indices are clamped so any float
// (huge, infinite) maps to a valid cell. Proxies too large for the coarsest level go to a per-layer list.
class Broadphase {
public:
    using ProxyId = int32_t;
    static constexpr ProxyId kNullProxy = -1;
    static constexpr int kLayerCount = 32;
    static constexpr int kLevelCount = 16;

    // baseCellSize is rounded down to a power of two; about the diameter of the smallest common collider.
    explicit Broadphase(float baseCellSize = 1.0f);

    // Throws std::out_of_range for a layer outside 0..31. An invalid box (inverted or NaN) is kept but
    // never reported until a Move gives it a valid one.
    ProxyId Insert(uint32_t userId, int layer, const Aabb& box);
    // Move, SetLayer and Remove ignore ids that are not live (already removed or never issued).
    void Move(ProxyId id, const Aabb& box);
    void SetLayer(ProxyId id, int layer);
    void Remove(ProxyId id);

    // Appends, after clearing, the userId of every proxy on a layer in layerMask whose box overlaps `box`
    // (touching counts), once per proxy, sorted ascending. An invalid query box finds nothing.
    // Not const: it gathers into an internal buffer it reuses.
    void Query(const Aabb& box, uint32_t layerMask, std::vector<uint32_t>& outUserIds);

    size_t Count() const { return liveCount_; }
    bool Contains(ProxyId id) const;
    const Aabb& GetAabb(ProxyId id) const { return proxies_[static_cast<size_t>(id)].box; }
    int GetLayer(ProxyId id) const { return proxies_[static_cast<size_t>(id)].layer; }
    uint32_t GetUserId(ProxyId id) const { return proxies_[static_cast<size_t>(id)].userId; }

private:
    // Four proxies side by side so one SIMD compare per axis tests them all; z first, as along the road
    // it rejects most. Unused lanes hold NaN, which fails every comparison, so they never match.
    struct Block {
        alignas(16) float minZ[4];
        float maxZ[4], minX[4], maxX[4], minY[4], maxY[4];
        uint32_t userId[4];
        ProxyId proxy[4];
    };
    struct Cell {
        uint64_t key = 0;
        uint32_t count = 0;
        std::vector<Block> blocks;  // count proxies in lanes 0..count-1
    };
    struct Slot {
        uint64_t key;
        int32_t cell;  // -1 = empty
    };
    // Levels 0..kLevelCount-1 are grid levels; these two are not in the grid.
    static constexpr uint8_t kHugeLevel = kLevelCount;
    static constexpr uint8_t kNoLevel = kLevelCount + 1;
    struct Proxy {
        Aabb box;
        uint32_t userId = 0;
        int32_t cell = -1;  // index into cells_, -1 when not stored (invalid box or free)
        int32_t slot = -1;  // lane within the cell; next free proxy while free
        uint8_t layer = 0;
        uint8_t level = kNoLevel;
        bool live = false;
    };
    struct Placement {
        uint8_t level;
        int32_t cx, cz;
    };

    Placement Place(const Aabb& box) const;
    int32_t CellIndex(float v, int level) const;
    static uint64_t Key(int layer, int level, int32_t cx, int32_t cz);
    void Attach(ProxyId id, const Placement& where);
    void Detach(ProxyId id);
    int32_t FindCell(uint64_t key) const;
    int32_t FindOrAddCell(uint64_t key);
    void EraseCell(uint64_t key);
    void GrowTable();
    static void SetLane(Block& block, int lane, const Aabb& box, uint32_t userId, ProxyId id);
    static void ClearLane(Block& block, int lane);

    float invCell_[kLevelCount];
    std::vector<Proxy> proxies_;
    ProxyId freeProxy_ = kNullProxy;
    size_t liveCount_ = 0;
    std::vector<Cell> cells_;
    std::vector<int32_t> freeCells_;  // emptied cells keep their entry capacity for reuse
    std::vector<Slot> table_;         // open addressing, linear probing, power-of-two size
    size_t tableUsed_ = 0;
    int tableShift_ = 64;
    std::array<int32_t, kLayerCount> hugeCell_;
    std::array<std::array<int32_t, kLevelCount + 1>, kLayerCount> levelCount_{};
    std::array<int32_t, kLayerCount> layerCount_{};
    std::vector<uint32_t> hits_;
};

}  // namespace engine
