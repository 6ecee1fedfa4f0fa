// Layered broadphase for the road: per layer, direct-indexed buckets along z that answer AABB queries
// exactly (same set as testing every proxy) with no heap traffic per Query, and per Move once warmed up.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/physics/Aabb.h"

namespace engine {

// The road is long along z and narrow in x, so only z is indexed. A proxy is placed on the finest level
// where its box spans at most kMaxSpan further buckets, in one bucket c at or before the bucket of its
// min z, with the bucket of its max z at most its recorded span past c; it keeps c while it moves within
// that reach. A level remembers its largest recorded span, so a query looks back only that many buckets
// before its own range. Each level keeps its proxies packed in bucket order in one array, so a query tests
// one contiguous run of lanes and does no per-bucket work. A Move to another bucket shifts one lane per
// occupied bucket it crosses. Insert and Remove stay cheap when thousands come and go at once (a crowd
// multiplied, a scene torn down): Insert appends past the last bucket and the next query of the layer
// sorts those lanes in, one by one when few, else by rebuilding the level; Remove leaves a dead (NaN) lane
// in place, and the level is compacted once dead lanes are half of it. Cell sizes are powers of two so bucket
// indices are monotone in z, and indices are clamped so any float maps to one. A proxy longer than every
// level, or outside the bounded bucket window of its level (far-away or huge coordinates), goes to a
// per-layer overflow list that every query of that layer tests.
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
    // Inline below: a crowd moves every proxy every frame, and the common case is a few compares and stores.
    void Move(ProxyId id, const Aabb& box);
    void SetLayer(ProxyId id, int layer);
    void Remove(ProxyId id);

    // Appends, after clearing, the userId of every proxy on a layer in layerMask whose box overlaps `box`
    // (touching counts), once per proxy, sorted ascending. An invalid query box finds nothing.
    // Not const: it gathers into an internal buffer it reuses, after sorting in the layers' new lanes.
    void Query(const Aabb& box, uint32_t layerMask, std::vector<uint32_t>& outUserIds);
    // The same set in no particular order, as a view of the internal buffer valid until the next query or
    // change.
    std::span<const uint32_t> QueryUnordered(const Aabb& box, uint32_t layerMask);
    // Query's answer narrowed to the userIds for which keep(userId) holds, still sorted ascending. keep (the
    // exact test) runs once per candidate before anything is sorted, so only the few that pass are. It may
    // neither change nor query the broadphase: the candidates live in its buffer.
    template <class Keep>
    void QueryFiltered(const Aabb& box, uint32_t layerMask, Keep&& keep, std::vector<uint32_t>& outUserIds);

    // Whether queries write each block's hits with SSSE3 byte shuffles, where the processor has them (the
    // default), or with the baseline scan; both find the same set in the same order. Returns the choice.
    bool UsePackedScan(bool on);
    // Whether small hit sets are sorted, and settled layers scanned, in 256-bit registers where the
    // processor has AVX2 (the default), or in 128-bit ones; the answers are the same. Returns the choice.
    bool UseWideVectors(bool on);

    size_t Count() const { return liveCount_; }
    bool Contains(ProxyId id) const;
    Aabb GetAabb(ProxyId id) const;
    // A hint that `id` is about to be moved: its record and the lane Move writes are fetched into the
    // caches. The lane is found through the record, which this reads.
    void Prefetch(ProxyId id) const;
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
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Every lane unused.
    static constexpr Block kEmptyBlock{{kNaN, kNaN, kNaN, kNaN},
                                       {kNaN, kNaN, kNaN, kNaN},
                                       {kNaN, kNaN, kNaN, kNaN},
                                       {kNaN, kNaN, kNaN, kNaN},
                                       {kNaN, kNaN, kNaN, kNaN},
                                       {kNaN, kNaN, kNaN, kNaN},
                                       {0, 0, 0, 0},
                                       {kNullProxy, kNullProxy, kNullProxy, kNullProxy}};
    // Proxies packed four to a block in lanes 0..count-1; the rest of the last block is empty (NaN).
    struct Lanes {
        std::vector<Block> blocks;  // capacity kept when it shrinks
        uint32_t count = 0;
    };
    struct Level {
        int32_t base = 0;  // cell of the window's first bucket
        // Window buckets plus one entries: bucket k holds lanes [start[k], start[k + 1]).
        std::vector<uint32_t> start;
        Lanes lanes;
        uint32_t dead = 0;  // lanes left by Remove, NaN and without proxy
        std::array<int32_t, kMaxSpan + 1> spanCount{};
        int32_t lookback = 0;  // largest recorded span
        int64_t windowSize() const { return start.empty() ? 0 : static_cast<int64_t>(start.size()) - 1; }
        // Lanes appended by Insert and not yet sorted into their buckets lie past start.back().
        bool HasUnsorted() const { return !start.empty() && start.back() != lanes.count; }
        uint32_t LiveCount() const { return lanes.count - dead; }
    };
    // What a query reads of one level holding proxies, in one place, so a probe that finds nothing costs
    // few loads and no bookkeeping.
    struct ScanLevel {
        const Block* blocks;
        const Block* lastPair;  // the last two blocks, where a short run is moved back to
        const uint32_t* start;
        float inv;
        int32_t base, lookback, lastCell;
    };
    // The finest level of a settled layer, copied in order of finer cells (a quarter bucket) with the exact
    // largest span in them, so a query reads fewer lanes than the level's whole-bucket look-back gives.
    // The same lanes eight to a block, for 256-bit compares.
    struct WideBlock {
        alignas(32) float minZ[8];
        float maxZ[8], minX[8], maxX[8], minY[8], maxY[8];
        uint32_t userId[8];
    };
    struct Sweep {
        std::vector<Block> blocks;    // lanes in cell order, then an empty block
        std::vector<WideBlock> wide;  // the same lanes, when wide vectors are in use
        std::vector<uint32_t> start;  // cell k holds lanes [start[k], start[k + 1])
        // reach[k]: the first lane whose max z lies in cell k or later, where a query from cell k starts.
        std::vector<uint32_t> reach;
    };
    struct SweepScan {
        const Block* blocks = nullptr;  // none: the layer's finest level is scanned as a level
        const Block* lastPair = nullptr;
        const WideBlock* wide = nullptr;  // read instead of blocks by the wide scan
        const uint32_t* start = nullptr;
        const uint32_t* reach = nullptr;
        float origin = 0, inv = 0, lastCell = 0;
        float minY = 0, maxY = 0;  // of every lane: a query spanning both needs no y test
    };
    struct LayerScan {
        std::array<ScanLevel, kLevelCount> levels;
        uint32_t levelCount = 0;
        SweepScan sweep;
        const Block* overflowBegin = nullptr;
        const Block* overflowEnd = nullptr;
        const Block* overflowLastPair = nullptr;
    };
    // Rebuilt for a layer at its first query after any change to the layer other than Move's fast path.
    // It points into the lanes, so a copied or moved-to broadphase starts with every layer stale.
    struct ScanCache {
        std::array<LayerScan, kLayerCount> layers{};
        uint32_t stale = ~0u;
        ScanCache() = default;
        ScanCache(const ScanCache&) {}
        ScanCache& operator=(const ScanCache&) {
            stale = ~0u;
            return *this;
        }
    };
    struct Layer {
        std::array<Level, kLevelCount> levels;
        uint32_t levelMask = 0;     // levels holding proxies
        uint32_t unsortedMask = 0;  // levels with lanes past their last bucket
        int32_t count = 0;
        Lanes overflow;  // in no order
    };
    static constexpr uint8_t kOverflowLevel = kLevelCount;
    static constexpr uint8_t kNoLevel = kLevelCount + 1;
    struct Proxy {
        // In units of its level's cells, the proxy may keep its bucket and recorded span while its min z
        // stays at or above stayMin and its max z below reachMax, which is all Move's fast path checks.
        // Proxies that must always take the full path (unplaced, overflow, removed) get an empty range.
        float stayMin, reachMax;
        int32_t slot = -1;  // lane in its level or overflow list; next free proxy while free
        uint8_t layer = 0;
        uint8_t level = kNoLevel;
        uint8_t span = 0;  // recorded span: at least the span of its box from its bucket
        bool live = false;
        int32_t cell = 0;  // bucket index on its level
        uint32_t userId = 0;
        Aabb box;  // as last set outside Move's fast path; a placed proxy's lane has its current bounds
        Proxy();
    };
    struct Placement {
        uint8_t level;
        uint8_t span;
        int32_t cell;
    };

    // A lane's bounds and userId, between blocks of either width.
    template <class To>
    static void CopyLane(const Block& from, uint32_t lane, To& to, uint32_t at) {
        to.minZ[at] = from.minZ[lane];
        to.maxZ[at] = from.maxZ[lane];
        to.minX[at] = from.minX[lane];
        to.maxX[at] = from.maxX[lane];
        to.minY[at] = from.minY[lane];
        to.maxY[at] = from.maxY[lane];
        to.userId[at] = from.userId[lane];
    }
    static void WriteLane(Block& b, uint32_t lane, const Aabb& box) {
        b.minZ[lane] = box.min.z;
        b.maxZ[lane] = box.max.z;
        b.minX[lane] = box.min.x;
        b.maxX[lane] = box.max.x;
        b.minY[lane] = box.min.y;
        b.maxY[lane] = box.max.y;
    }
    // GCC drops a __builtin_prefetch that is all a branch holds, which is where a guarded hint puts it; an
    // asm statement stays.
    static void PrefetchLine(const void* p);
    void MoveSlow(ProxyId id, const Aabb& box);
    void SyncBox(Proxy& p) const;
    Placement Place(int layer, const Aabb& box);
    static int32_t CellAt(float z, float inv);
    int32_t CellIndex(float z, int level) const { return CellAt(z, invCell_[level]); }
    void Attach(ProxyId id, const Placement& where);
    void Detach(ProxyId id);
    void SetStayRange(Proxy& p) const;
    static void SetSpan(Level& lv, Proxy& p, uint8_t span);
    static bool Widened(const Level& lv);
    void WidenLevel(int layer);
    uint32_t AppendLane(Lanes& lanes, ProxyId id);
    void PopLane(Lanes& lanes);
    void SwapLanes(Lanes& lanes, uint32_t a, uint32_t b);
    uint32_t Shift(Level& lv, uint32_t slot, int64_t fromBucket, int64_t toBucket);
    // A layer queried many times since its last change gets a coarse map of where it holds proxies: per
    // stretch of z, one bit per band of x. A probe whose stretches hold nothing in its bands is answered
    // empty without a scan, the usual answer of a runner's probe of the obstacles. The map is conservative
    // (any overlap in z and x marks the cells both touch), dropped at the layer's next change, and its
    // proxies take Move's full path until then, since the fast path would not see the map.
    // Cells a quarter of a finest bucket long and 64 bands: a probe shorter than a cell still spans at most
    // two, and false passes, each a scan, stay few (on a road of obstacles, half of the runners' passes were
    // false with half-bucket cells and 16 bands, a quarter are now).
    using MapCell = uint64_t;
    struct OccupancyMap {
        std::vector<MapCell> cells;
        // Per bound of a box (min z, max z, min x, max x): the axis's origin and scale, and the last cell
        // or band as a float, for clamping before the conversion.
        alignas(16) float origin[4] = {0, 0, 0, 0};
        alignas(16) float inv[4] = {0, 0, 0, 0};
        alignas(16) float last[4] = {0, 0, 0, 0};
    };
    static constexpr int kMapBands = 64;
    // A map cell or band as a float in [0, last]: monotone in v, so boxes that overlap touch a common cell.
    // NaN, which only an infinite bound with a zero scale gives, goes to 0 like everything else then.
    static float MapIndex(float v, float origin, float inv, float last) {
        float s = (v - origin) * inv;
#if defined(__GNUC__) && defined(__SSE__) && (defined(__x86_64__) || defined(__i386__))
        // maxss and minss pick exactly as the compares below, NaN included; the compiler will not use them
        // for the compares (they differ in which NaN raises a flag) and branches instead, on the path of
        // every probe the map answers.
        asm("maxss %1, %0" : "+x"(s) : "x"(0.0f));
        asm("minss %1, %0" : "+x"(s) : "xm"(last));
        return s;
#else
        s = s > 0.0f ? s : 0.0f;
        return s < last ? s : last;
#endif
    }
    // Whether `layerMask` is one layer whose current map shows nothing `box` may overlap; false when the map
    // cannot tell cheaply. Inline, as it is all an empty probe costs.
    bool MapRulesOut(const Aabb& box, uint32_t layerMask) const;
    void CountQuery(int layer);
    void BuildMap(int layer);
    void BuildSweep(int layer);
    void RefreshScan(uint32_t layerBits);
    void SortInUnsorted(uint32_t layerBits);
    void SortInUnsorted(Layer& layer);
    void Rebuild(Level& lv);
    void ClearLanes(Lanes& lanes);
    void Gather(const Aabb& box, uint32_t layerMask);
    template <bool kPacked, bool kWide = false>
    void GatherWith(const Aabb& box, uint32_t layerMask);
    void GatherPacked(const Aabb& box, uint32_t layerMask);
    void GatherWide(const Aabb& box, uint32_t layerMask);
    static void BuildWideSweep(Sweep& sweep, uint32_t lanes);
    template <bool kTestY>
    static size_t ScanWideBlocks(const WideBlock* b, const WideBlock* end, const Aabb& box, uint32_t* out,
                                 size_t count);

    struct QueryLanes;
    // Appends the userIds of the lanes in blocks [b, end) that overlap the query at out[count...] and
    // returns the new count.
    template <bool kSkipEmpty, bool kPacked>
    static size_t FilterBlocks(const Block* b, const Block* end, const QueryLanes& q, uint32_t* out,
                               size_t count);
    template <bool kPacked>
    static size_t TestBlocks(const Block* b, const Block* end, const Block* lastPair, const QueryLanes& q,
                             uint32_t* out, size_t count);
    // Sorts ids[0..n) into outUserIds; `allBits` is the OR of them. ids is hits_ or passed_, which have
    // room for kHitSlack more entries; their contents are lost.
    void SortAndCopy(uint32_t* ids, size_t n, uint32_t allBits, std::vector<uint32_t>& outUserIds);
    bool BitmapSort(const uint32_t* ids, size_t n, uint32_t minId, uint32_t maxId,
                    std::vector<uint32_t>& outUserIds);

    float invCell_[kLevelCount];
    bool packedScan_ = false;
    bool wide_ = false;
    std::vector<Proxy> proxies_;
    ProxyId freeProxy_ = kNullProxy;
    size_t liveCount_ = 0;
    size_t blockCount_ = 0;
    // The OR of every userId ever inserted: while below kSmallIdBound (ids exact as floats, which the
    // sorting networks need), every id a query finds is too.
    static constexpr uint32_t kSmallIdBound = 1u << 24;
    uint32_t userIdBits_ = 0;  // blocks in every lane list: four times this bounds the hits of any query
    std::array<Layer, kLayerCount> layers_;
    uint32_t unsortedLayers_ = 0;  // layers with unsorted lanes on some level
    ScanCache scan_;
    std::array<OccupancyMap, kLayerCount> maps_;
    uint32_t mappedLayers_ = 0;  // layers whose map is current while the layer is not stale
    std::array<uint32_t, kLayerCount> queriesSinceChange_{};
    std::vector<int32_t> mapScratch_;  // per band and cell: proxies starting minus proxies ended
    std::array<Sweep, kLayerCount> sweeps_;
    // Room past the hits for the whole vectors the sort reads and writes.
    static constexpr size_t kHitSlack = 32;
    std::vector<uint32_t> hits_;
    std::vector<uint32_t> passed_;  // QueryFiltered's hits that pass, as large as hits_
    size_t hitCount_ = 0;
    std::vector<uint64_t> bitmap_;  // all zero between queries
    // Rebuild's scratch, kept so a rebuild allocates nothing once warmed up.
    std::vector<Block> rebuildBlocks_;
    std::vector<uint32_t> rebuildStart_;
};

inline void Broadphase::Move(ProxyId id, const Aabb& box) {
    // A valid box still within reach of its bucket: only the stored bounds change. The compares fail for
    // NaN, and the range is empty for proxies that are not live or not in a bucket.
    if (static_cast<uint32_t>(id) < proxies_.size()) {
        Proxy& p = proxies_[static_cast<size_t>(id)];
        const float inv = invCell_[p.level & (kLevelCount - 1)];
        if ((box.min.z * inv >= p.stayMin) & (box.max.z * inv < p.reachMax) & (box.min.z <= box.max.z) &
            (box.min.x <= box.max.x) & (box.min.y <= box.max.y)) {
            // The lane alone holds the bounds of a placed proxy: a crowd's moves then leave the proxy
            // records clean.
            const auto slot = static_cast<uint32_t>(p.slot);
            WriteLane(layers_[p.layer].levels[p.level].lanes.blocks[slot >> 2], slot & 3u, box);
            return;
        }
    }
    MoveSlow(id, box);
}

inline void Broadphase::PrefetchLine(const void* p) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

inline void Broadphase::Prefetch(ProxyId id) const {
    if (static_cast<uint32_t>(id) >= proxies_.size()) return;
    const Proxy& p = proxies_[static_cast<size_t>(id)];
    PrefetchLine(&p);
    if (p.level >= kLevelCount) return;  // not in a bucket: Move takes the full path anyway
    const auto slot = static_cast<uint32_t>(p.slot);
    const Block& b = layers_[p.layer].levels[p.level].lanes.blocks[slot >> 2];
    // The first and last bound Move writes, on the first and last cache line of the lane.
    PrefetchLine(&b.minZ[slot & 3u]);
    PrefetchLine(&b.maxY[slot & 3u]);
}

inline bool Broadphase::MapRulesOut(const Aabb& box, uint32_t layerMask) const {
    // The layer's map is dropped at its first query after a change, so a stale layer's map is not read.
    if ((layerMask & (layerMask - 1)) != 0 || (layerMask & mappedLayers_ & ~scan_.stale) == 0) return false;
    const OccupancyMap& map = maps_[static_cast<size_t>(std::countr_zero(layerMask))];
    const auto c0 = static_cast<int32_t>(MapIndex(box.min.z, map.origin[0], map.inv[0], map.last[0]));
    const auto c1 = static_cast<int32_t>(MapIndex(box.max.z, map.origin[1], map.inv[1], map.last[1]));
    if (c1 - c0 > 1) return false;  // a long query: the scan is the better test
    const auto b0 = static_cast<uint32_t>(MapIndex(box.min.x, map.origin[2], map.inv[2], map.last[2]));
    const auto b1 = static_cast<uint32_t>(MapIndex(box.max.x, map.origin[3], map.inv[3], map.last[3]));
    // An inverted box (which finds nothing anyway) may give any bands here; the answer stays empty. The
    // shift past the top band wraps to zero, which leaves the bands up to the top.
    const MapCell bands = (MapCell{2} << b1) - (MapCell{1} << b0);
    const MapCell* const cells = map.cells.data();
    return ((cells[static_cast<size_t>(c0)] | cells[static_cast<size_t>(c1)]) & bands) == 0;
}

template <class Keep>
void Broadphase::QueryFiltered(const Aabb& box, uint32_t layerMask, Keep&& keep,
                               std::vector<uint32_t>& outUserIds) {
    if (MapRulesOut(box, layerMask)) {
        outUserIds.clear();
        return;
    }
    Gather(box, layerMask);
    // Compacted without a branch per candidate, whether one passes being hard to predict, and into a
    // buffer of its own: stores into the array being read would hold its loads back.
    const uint32_t* const ids = hits_.data();
    uint32_t* const passed = passed_.data();
    const size_t n = hitCount_;
    size_t kept = 0;
    // The sort needs the OR of the ids it gets; while every id ever inserted is small, that bound will do.
    const bool smallIds = userIdBits_ < kSmallIdBound;
    uint32_t all = smallIds ? userIdBits_ : 0u;
    auto compact = [&]<bool kTrackBits>() {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t id = ids[i];
            uint32_t pass = keep(id) ? 1u : 0u;
            // Held as a plain value, else the compiler turns the counting back into a branch.
            asm("" : "+r"(pass));
            passed[kept] = id;
            if constexpr (kTrackBits) all |= id & (0u - pass);
            kept += pass;
        }
    };
    if (smallIds) {
        compact.template operator()<false>();
    } else {
        compact.template operator()<true>();
    }
    if (kept == 0) {
        outUserIds.clear();
        return;
    }
    SortAndCopy(passed, kept, all, outUserIds);
}

}  // namespace engine
