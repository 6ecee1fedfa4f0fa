// Layered broadphase for the road: per layer, direct-indexed buckets along z that answer AABB queries
// exactly (same set as testing every proxy) with no heap traffic per Query, and per Move once warmed up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/physics/Aabb.h"

namespace engine {

// The road is long along z and narrow in x, so only z is indexed. Each proxy lives in exactly one bucket:
// the bucket of its min z on the finest level where it spans at most kMaxSpan further buckets. A level
// remembers the largest span among its proxies, so a query looks back only that many buckets before its own
// range and never sees a proxy twice. Cell sizes are powers of two so bucket indices are monotone in z, and
// indices are clamped so any float maps to one. A proxy longer than every level, or outside the bounded
// bucket window of its level (far-away or huge coordinates), goes to a per-layer overflow list that every
// query of that layer tests.
class Broadphase {
public:
    using ProxyId = int32_t;
    static constexpr ProxyId kNullProxy = -1;
    static constexpr int kLayerCount = 32;
    static constexpr int kLevelCount = 8;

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
    // The same set in no particular order, as a view of the internal buffer valid until the next query or
    // change. For callers that run an exact test first and then sort only the few that pass.
    std::span<const uint32_t> QueryUnordered(const Aabb& box, uint32_t layerMask);

    size_t Count() const { return liveCount_; }
    bool Contains(ProxyId id) const;
    const Aabb& GetAabb(ProxyId id) const { return proxies_[static_cast<size_t>(id)].box; }
    int GetLayer(ProxyId id) const { return proxies_[static_cast<size_t>(id)].layer; }
    uint32_t GetUserId(ProxyId id) const { return proxies_[static_cast<size_t>(id)].userId; }

private:
    static constexpr int kMaxSpan = 3;
    // Four proxies side by side so one SIMD compare per axis tests them all; z first, as along the road
    // it rejects most. Unused lanes hold NaN, which fails every comparison, so they never match.
    struct Block {
        alignas(16) float minZ[4];
        float maxZ[4], minX[4], maxX[4], minY[4], maxY[4];
        uint32_t userId[4];
        ProxyId proxy[4];
    };
    struct Bucket {
        float maxZ;  // at least the largest max z of its proxies, so queries past it skip the bucket
        uint32_t count = 0;
        std::vector<Block> blocks;  // count proxies in lanes 0..count-1; capacity kept when emptied
        Bucket();
    };
    struct Level {
        int32_t base = 0;  // bucket index of buckets[0]
        std::vector<Bucket> buckets;
        std::array<int32_t, kMaxSpan + 1> spanCount{};
        int32_t count = 0;
        int32_t lookback = 0;  // largest span with a proxy
    };
    struct Layer {
        std::array<Level, kLevelCount> levels;
        uint32_t levelMask = 0;  // levels holding proxies
        int32_t count = 0;
        Bucket overflow;
    };
    static constexpr uint8_t kOverflowLevel = kLevelCount;
    static constexpr uint8_t kNoLevel = kLevelCount + 1;
    struct Proxy {
        Aabb box;
        uint32_t userId = 0;
        int32_t cell = 0;   // bucket index on its level
        int32_t slot = -1;  // lane within the bucket; next free proxy while free
        uint8_t layer = 0;
        uint8_t level = kNoLevel;
        uint8_t span = 0;
        bool live = false;
    };
    struct Placement {
        uint8_t level;
        uint8_t span;
        int32_t cell;
    };

    Placement Place(int layer, const Aabb& box);
    int32_t CellIndex(float z, int level) const;
    Bucket& BucketOf(const Proxy& p);
    void Attach(ProxyId id, const Placement& where);
    void Detach(ProxyId id);
    void Gather(const Aabb& box, uint32_t layerMask);
    void SortAndCopyHits(std::vector<uint32_t>& outUserIds);
    static void SetLane(Block& block, int lane, const Aabb& box, uint32_t userId, ProxyId id);
    static void ClearLane(Block& block, int lane);

    float invCell_[kLevelCount];
    std::vector<Proxy> proxies_;
    ProxyId freeProxy_ = kNullProxy;
    size_t liveCount_ = 0;
    std::array<Layer, kLayerCount> layers_;
    std::vector<uint32_t> hits_;
    size_t hitCount_ = 0;
};

}  // namespace engine
