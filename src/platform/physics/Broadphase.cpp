// Packed z-bucket index behind Broadphase; see Broadphase.h for the placement rule that keeps it exact.
#include "platform/physics/Broadphase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/physics/WideIdSort.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The packed scan needs GCC's generic vector shuffle and a function compiled for SSSE3 beside the baseline.
#if defined(__SSE2__) && defined(__GNUC__) && !defined(__clang__) && \
    (defined(__x86_64__) || defined(__i386__))
#define TG_BROADPHASE_PACKED_SCAN 1
#else
#define TG_BROADPHASE_PACKED_SCAN 0
#endif
// The wide scan and sort: 256-bit compares in a function compiled for AVX2, chosen at run time.
#if TG_BROADPHASE_PACKED_SCAN && defined(__x86_64__)
#define TG_BROADPHASE_WIDE_SCAN 1
#include <immintrin.h>
#else
#define TG_BROADPHASE_WIDE_SCAN 0
#endif

namespace engine {
namespace {

// Bucket indices are clamped to +-2^26 so that index arithmetic never overflows; 2^26 is exactly
// representable, and beyond 2^24 every float is an integer, so truncation equals floor there. Proxies on a
// clamped index are far outside any playable range and go to the overflow list.
constexpr float kBucketLimit = 67108864.0f;
constexpr int32_t kBucketLimitIndex = 67108864;
// Move's fast path compares z in cell units against whole cell numbers held as floats, exact below 2^22
// even with kMaxSpan + 1 added; proxies on cells beyond it always take the full path.
constexpr int32_t kFastCellLimit = 1 << 22;
constexpr int kLevelStep = 2;  // each level's buckets are four times as long
// A level's bucket window never grows past this, so a stray far-away proxy cannot make it huge.
constexpr int64_t kMaxWindow = int64_t{1} << 16;
constexpr int32_t kInitialWindow = 64;
// Sorting unsorted lanes in one by one costs a shift per occupied bucket each, a rebuild one pass over the
// level: the rebuild is taken once they number this fraction of the level's lanes and buckets.
constexpr uint64_t kRebuildRatio = 16;
// Dead lanes are compacted away once they are half the level, and at least this many.
constexpr uint32_t kMinDeadToCompact = 64;
constexpr float kInf = std::numeric_limits<float>::infinity();
// Once this share of a finest level's proxies has widened its span by moving (and the level holds enough
// for a pass over the records to pay), the rest are widened in one pass: a crowd that starts to run then
// costs one pass instead of a full Move per runner over its first steps.
constexpr uint64_t kWidenShare = 8;
constexpr uint32_t kMinProxiesToWiden = 64;

// Sorts small result sets by rank counting into `out`: every element's final index is the number of
// elements that must precede it. Branch-free, where a comparison sort would mispredict on almost every
// step for the random id order a bucket scan produces. n is at most 128.
void RankSortSmall(const uint32_t* ids, size_t n, std::vector<uint32_t>& out) {
    out.resize(n);
    uint32_t* const sorted = out.data();
#if defined(__SSE2__)
    alignas(16) int32_t keys[128 + 3];
    const size_t padded = (n + 3) & ~size_t{3};
    // Small ids (the usual case): append the index so every key is distinct and one compare per lane
    // decides the order, ties included. Loops whose length varies per query mispredict at their exit, so
    // the keys are built in the same pass that checks the ids fit, and the padding is written whole.
    uint32_t all = 0;
    for (size_t i = 0; i < n; ++i) {
        all |= ids[i];
        keys[i] = static_cast<int32_t>((ids[i] << 7) | static_cast<uint32_t>(i));
    }
    // Pad to whole vectors with the maximum, which never ranks below a real key.
    for (size_t i = 0; i < 3; ++i) keys[n + i] = std::numeric_limits<int32_t>::max();
    if (all < (1u << 24)) {
        // Four keys are ranked per pass over the keys: each loaded vector serves four compares and one
        // transpose sums four ranks. Padding lanes write to a sink instead of past the result.
        uint32_t sink = 0;
        for (size_t i = 0; i < padded; i += 4) {
            const __m128i v0 = _mm_set1_epi32(keys[i]), v1 = _mm_set1_epi32(keys[i + 1]);
            const __m128i v2 = _mm_set1_epi32(keys[i + 2]), v3 = _mm_set1_epi32(keys[i + 3]);
            __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
            for (size_t j = 0; j < padded; j += 4) {
                const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + j));
                a0 = _mm_sub_epi32(a0, _mm_cmpgt_epi32(v0, k));
                a1 = _mm_sub_epi32(a1, _mm_cmpgt_epi32(v1, k));
                a2 = _mm_sub_epi32(a2, _mm_cmpgt_epi32(v2, k));
                a3 = _mm_sub_epi32(a3, _mm_cmpgt_epi32(v3, k));
            }
            const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(a0, a1), _mm_unpackhi_epi32(a0, a1));
            const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(a2, a3), _mm_unpackhi_epi32(a2, a3));
            alignas(16) uint32_t rank[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(rank),
                            _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23)));
            *(i + 0 < n ? sorted + rank[0] : &sink) = static_cast<uint32_t>(keys[i + 0]) >> 7;
            *(i + 1 < n ? sorted + rank[1] : &sink) = static_cast<uint32_t>(keys[i + 1]) >> 7;
            *(i + 2 < n ? sorted + rank[2] : &sink) = static_cast<uint32_t>(keys[i + 2]) >> 7;
            *(i + 3 < n ? sorted + rank[3] : &sink) = static_cast<uint32_t>(keys[i + 3]) >> 7;
        }
        return;
    }
    // Bias to signed so SSE2's signed compare orders unsigned ids; equal ids rank by input index.
    for (size_t i = 0; i < n; ++i) keys[i] = static_cast<int32_t>(ids[i] ^ 0x80000000u);
    for (size_t i = 0; i < n; ++i) {
        const __m128i v = _mm_set1_epi32(keys[i]);
        const __m128i index = _mm_set1_epi32(static_cast<int32_t>(i));
        __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
        __m128i acc = _mm_setzero_si128();
        for (size_t j = 0; j < padded; j += 4) {
            const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + j));
            const __m128i before = _mm_or_si128(
                _mm_cmpgt_epi32(v, k), _mm_and_si128(_mm_cmpeq_epi32(v, k), _mm_cmpgt_epi32(index, lane)));
            acc = _mm_sub_epi32(acc, before);
            lane = _mm_add_epi32(lane, _mm_set1_epi32(4));
        }
        acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
        acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
        sorted[_mm_cvtsi128_si32(acc)] = ids[i];
    }
#else
    std::copy(ids, ids + n, sorted);
    std::sort(sorted, sorted + n);
#endif
}

#if defined(__SSE2__)
// Sorting networks over floats for the usual result sizes: ids below 2^24 are exact as floats, and a
// network's fixed sequence of min/max steps has no branch to mispredict, where every comparison sort
// mispredicts on the random id order a bucket scan produces. The loops are unrolled so the registers
// stay registers, and everything is inlined into the one sort.
constexpr size_t kNetworkLimit = 32;

[[gnu::always_inline]] inline void CompareExchange(__m128& a, __m128& b) {
    const __m128 lo = _mm_min_ps(a, b);
    b = _mm_max_ps(a, b);
    a = lo;
}

[[gnu::always_inline]] inline __m128 Reversed(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// Sorts four values in one register that rise then fall (or the reverse).
[[gnu::always_inline]] inline __m128 SortBitonic4(__m128 x) {
    __m128 other = _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2));
    __m128 lo = _mm_min_ps(x, other), hi = _mm_max_ps(x, other);
    x = _mm_movelh_ps(lo, hi);
    other = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
    lo = _mm_min_ps(x, other);
    hi = _mm_max_ps(x, other);
    const __m128 pairs = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    return _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(3, 1, 2, 0));
}

// Registers r[0..n) hold a bitonic sequence, lanes in order within each; sorts it ascending.
template <int kRegs>
[[gnu::always_inline]] inline void MergeBitonic(__m128* r) {
#pragma GCC unroll 8
    for (int d = kRegs / 2; d >= 1; d /= 2) {
#pragma GCC unroll 8
        for (int i = 0; i < kRegs; ++i) {
            if ((i & d) == 0) CompareExchange(r[i], r[i + d]);
        }
    }
#pragma GCC unroll 8
    for (int i = 0; i < kRegs; ++i) r[i] = SortBitonic4(r[i]);
}

// Merges the sorted runs r[0..kRegs/2) and r[kRegs/2..kRegs): the second one reversed makes the whole
// bitonic.
template <int kRegs>
[[gnu::always_inline]] inline void MergeSorted(__m128* r) {
    constexpr int kHalf = kRegs / 2;
#pragma GCC unroll 8
    for (int i = 0; i < kHalf / 2; ++i) std::swap(r[kHalf + i], r[kRegs - 1 - i]);
#pragma GCC unroll 8
    for (int i = kHalf; i < kRegs; ++i) r[i] = Reversed(r[i]);
    MergeBitonic<kRegs>(r);
}

// Sorts the four lanes of one register: pairs first, laid out rising then falling for the bitonic step.
[[gnu::always_inline]] inline __m128 Sort4(__m128 x) {
    const __m128 other = _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 lo = _mm_min_ps(x, other), hi = _mm_max_ps(x, other);
    const __m128 pairs = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));  // min01 min23 max01 max23
    return SortBitonic4(_mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 3, 2, 0)));
}

// Sorts two registers of four, for the smallest result sets.
[[gnu::always_inline]] inline void Sort8(__m128* r) {
    r[0] = Sort4(r[0]);
    r[1] = Sort4(r[1]);
    MergeSorted<2>(r);
}

// Sorts four registers of four: each column by a five-step network, the transpose makes each register a
// sorted run, and two rounds of merging join the runs.
[[gnu::always_inline]] inline void Sort16(__m128* r) {
    CompareExchange(r[0], r[1]);
    CompareExchange(r[2], r[3]);
    CompareExchange(r[0], r[2]);
    CompareExchange(r[1], r[3]);
    CompareExchange(r[1], r[2]);
    _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
    MergeSorted<2>(r);
    MergeSorted<2>(r + 2);
    MergeSorted<4>(r);
}

// Sorts n <= 4 * kRegs ids below 2^24 into out; ids has room for 4 * kRegs reads, out for as many writes.
template <int kRegs>
void NetworkSort(const uint32_t* ids, size_t n, uint32_t* out) {
    __m128 r[kRegs];
    const __m128i count = _mm_set1_epi32(static_cast<int32_t>(n));
    const __m128 past = _mm_set1_ps(std::numeric_limits<float>::max());
#pragma GCC unroll 8
    for (int i = 0; i < kRegs; ++i) {
        const __m128i lane = _mm_setr_epi32(4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3);
        const __m128 inside = _mm_castsi128_ps(_mm_cmplt_epi32(lane, count));
        const __m128 v = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + 4 * i)));
        r[i] = _mm_or_ps(_mm_and_ps(inside, v), _mm_andnot_ps(inside, past));
    }
    if constexpr (kRegs == 2) {
        Sort8(r);
    } else {
#pragma GCC unroll 8
        for (int i = 0; i < kRegs; i += 4) Sort16(r + i);
        if constexpr (kRegs == 8) MergeSorted<8>(r);
    }
#pragma GCC unroll 8
    for (int i = 0; i < kRegs; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_cvttps_epi32(r[i]));
}

// Up to twice the network's size: each half by network, then one merge that picks by a select instead of a
// branch, as which side wins is as unpredictable as the ids. ids has room for n + kNetworkLimit entries.
void NetworkSortTwoHalves(uint32_t* ids, size_t n, std::vector<uint32_t>& out) {
    const size_t rest = n - kNetworkLimit;
    NetworkSort<8>(ids, kNetworkLimit, ids);
    NetworkSort<8>(ids + kNetworkLimit, rest, ids + kNetworkLimit);
    out.resize(n);
    const uint32_t* const a = ids;
    const uint32_t* const b = ids + kNetworkLimit;
    uint32_t* const sorted = out.data();
    constexpr uint32_t kPast = std::numeric_limits<uint32_t>::max();  // above every id below 2^24
    size_t i = 0, j = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t x = i < kNetworkLimit ? a[i] : kPast;
        const uint32_t y = j < rest ? b[j] : kPast;
        const bool first = x <= y;  // equal ids: the first half's, though either would do
        sorted[k] = first ? x : y;
        i += first;
        j += !first;
    }
}
#endif

constexpr size_t kRankSortLimit = 128;
// The bitmap sort pays per 64 ids of the hits' range, the rank sort per pair of hits: the bitmap wins once
// the range in words is below about n*n/16, and it is used only where that range stays modest.
constexpr size_t kBitmapMinHits = 24;
constexpr uint64_t kBitmapMaxWords = uint64_t{1} << 14;

}  // namespace

static_assert((Broadphase::kLevelCount & (Broadphase::kLevelCount - 1)) == 0, "Move masks the level index");

Broadphase::Proxy::Proxy() : stayMin(kInf), reachMax(-kInf) {}

Broadphase::Broadphase(float baseCellSize) {
    UsePackedScan(true);
    UseWideVectors(true);
    if (!(baseCellSize > 0.0f) || !std::isfinite(baseCellSize)) baseCellSize = 1.0f;
    int exponent = 0;
    std::frexp(baseCellSize, &exponent);  // baseCellSize = m * 2^exponent, m in [0.5, 1)
    const int baseExp = std::clamp(exponent - 1, -20, 20);
    for (int level = 0; level < kLevelCount; ++level) {
        // Power-of-two bucket lengths: z * inv is monotone in z and exact, so a query never misses a bucket.
        invCell_[level] = std::ldexp(1.0f, -(baseExp + level * kLevelStep));
    }
}

namespace {
int32_t CellOf(float z, float inv) {
    float s = z * inv;
    s = s > -kBucketLimit ? s : -kBucketLimit;  // also catches NaN
    s = s < kBucketLimit ? s : kBucketLimit;
    const auto i = static_cast<int32_t>(s);
    return i - (s < static_cast<float>(i) ? 1 : 0);
}

// A query's z range, and the buckets it spans on one level: CellAt of both ends, worked out together.
#if defined(__SSE2__)
using ZRange = __m128;
ZRange ZRangeOf(const Aabb& box) {
    return _mm_setr_ps(box.min.z, box.max.z, 0.0f, 0.0f);
}
#else
using ZRange = Aabb;
ZRange ZRangeOf(const Aabb& box) {
    return box;
}
#endif
struct CellRange {
    int32_t first, last;
};

// The same steps as CellAt on both lanes: max and min pick their second operand for NaN as its compares
// do, and the conversions round alike.
[[gnu::always_inline]] inline CellRange CellsOf(const ZRange& z, float inv) {
#if defined(__SSE2__)
    __m128 s = _mm_mul_ps(z, _mm_set1_ps(inv));
    s = _mm_max_ps(s, _mm_set1_ps(-kBucketLimit));
    s = _mm_min_ps(s, _mm_set1_ps(kBucketLimit));
    const __m128i i = _mm_cvttps_epi32(s);
    const __m128i cell = _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(s, _mm_cvtepi32_ps(i))));
    return {_mm_cvtsi128_si32(cell), _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, _MM_SHUFFLE(1, 1, 1, 1)))};
#else
    return {CellOf(z.min.z, inv), CellOf(z.max.z, inv)};
#endif
}
}  // namespace

int32_t Broadphase::CellAt(float z, float inv) {
    return CellOf(z, inv);
}

Broadphase::Placement Broadphase::Place(int layer, const Aabb& box) {
    for (int level = 0; level < kLevelCount; ++level) {
        const int32_t cell = CellIndex(box.min.z, level);
        const int32_t span = CellIndex(box.max.z, level) - cell;
        if (span > kMaxSpan) continue;
        if (cell <= -kBucketLimitIndex || cell + span >= kBucketLimitIndex) break;
        Level& lv = layers_[static_cast<size_t>(layer)].levels[static_cast<size_t>(level)];
        const int64_t size = lv.windowSize();
        if (size == 0) {
            lv.start.assign(kInitialWindow + 1, 0);
            lv.base = cell - kInitialWindow / 2;
        } else if (cell < lv.base || cell >= lv.base + size) {
            if (lv.lanes.count == 0) {
                // Every bucket is empty, so the window can simply be re-centred.
                lv.base = static_cast<int32_t>(cell - size / 2);
            } else {
                const int64_t end = int64_t{lv.base} + size;
                const int64_t need = std::max<int64_t>(end, cell + 1) - std::min<int64_t>(lv.base, cell);
                if (need > kMaxWindow) break;
                // Grow by at least the current size so a proxy streaming along z costs amortised O(1). New
                // buckets are empty: in front they all start at lane 0, behind at the lane count.
                const int64_t newSize = std::min(kMaxWindow, std::max(need, 2 * size));
                const auto grow = static_cast<size_t>(newSize - size);
                if (cell < lv.base) {
                    lv.start.insert(lv.start.begin(), grow, 0u);
                    lv.base = static_cast<int32_t>(lv.base - static_cast<int64_t>(grow));
                } else {
                    // Unsorted lanes stay past the last bucket.
                    lv.start.resize(static_cast<size_t>(newSize) + 1, lv.start.back());
                }
            }
        }
        return {static_cast<uint8_t>(level), static_cast<uint8_t>(span), cell};
    }
    return {kOverflowLevel, 0, 0};
}

void Broadphase::SetStayRange(Proxy& p) const {
    if (p.level < kOverflowLevel && p.cell > -kFastCellLimit && p.cell < kFastCellLimit) {
        p.stayMin = static_cast<float>(p.cell);
        p.reachMax = static_cast<float>(p.cell + p.span + 1);
    } else {
        p.stayMin = kInf;
        p.reachMax = -kInf;
    }
}

void Broadphase::SetSpan(Level& lv, Proxy& p, uint8_t span) {
    if (span == p.span) return;
    --lv.spanCount[p.span];
    ++lv.spanCount[span];
    p.span = span;
    lv.lookback = std::max<int32_t>(lv.lookback, span);
    while (lv.lookback > 0 && lv.spanCount[static_cast<size_t>(lv.lookback)] == 0) --lv.lookback;
}

Aabb Broadphase::GetAabb(ProxyId id) const {
    Proxy p = proxies_[static_cast<size_t>(id)];
    SyncBox(p);
    return p.box;
}

void Broadphase::SyncBox(Proxy& p) const {
    if (p.level == kNoLevel) return;
    const Layer& layer = layers_[p.layer];
    const Lanes& lanes = p.level == kOverflowLevel ? layer.overflow : layer.levels[p.level].lanes;
    const auto slot = static_cast<uint32_t>(p.slot);
    const Block& b = lanes.blocks[slot >> 2];
    const uint32_t lane = slot & 3u;
    p.box = {{b.minX[lane], b.minY[lane], b.minZ[lane]}, {b.maxX[lane], b.maxY[lane], b.maxZ[lane]}};
}

bool Broadphase::Contains(ProxyId id) const {
    return id >= 0 && static_cast<size_t>(id) < proxies_.size() && proxies_[static_cast<size_t>(id)].live;
}

Broadphase::ProxyId Broadphase::Insert(uint32_t userId, int layer, const Aabb& box) {
    if (layer < 0 || layer >= kLayerCount) throw std::out_of_range("Broadphase: layer must be 0..31");
    ProxyId id = freeProxy_;
    if (id != kNullProxy) {
        freeProxy_ = proxies_[static_cast<size_t>(id)].slot;
    } else {
        id = static_cast<ProxyId>(proxies_.size());
        proxies_.emplace_back();
    }
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p = Proxy{};
    p.box = box;
    p.userId = userId;
    userIdBits_ |= userId;
    p.layer = static_cast<uint8_t>(layer);
    p.live = true;
    ++liveCount_;
    Attach(id, box.IsValid() ? Place(layer, box) : Placement{kNoLevel, 0, 0});
    return id;
}

void Broadphase::MoveSlow(ProxyId id, const Aabb& box) {
    if (static_cast<uint32_t>(id) >= proxies_.size()) return;  // negative ids wrap to huge
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (!p.live) return;
    p.box = box;
    scan_.stale |= 1u << p.layer;
    if (p.level == 0 && box.IsValid()) {
        // A proxy moving on the finest level takes the widest span allowed, its bucket placed to leave the
        // most room in the direction it went, so a runner keeps its bucket for several cells instead of
        // changing it at every edge. Queries of that level look back further, over packed lanes. While the
        // widest span from its bucket still covers the box, it keeps the bucket: widening moves no lanes,
        // where a new bucket swaps lanes and updates the records of proxies scattered in memory.
        const int32_t lo = CellIndex(box.min.z, 0), hi = CellIndex(box.max.z, 0);
        Level& lv = layers_[p.layer].levels[0];
        const bool fits = lo >= p.cell && hi - p.cell <= kMaxSpan;
        const int32_t cell = fits ? p.cell : lo >= p.cell ? lo : hi - kMaxSpan;
        const bool inWindow = cell >= lv.base && cell < lv.base + lv.windowSize();
        const bool sorted = static_cast<uint32_t>(p.slot) < lv.start.back();
        if (hi - lo <= kMaxSpan && inWindow && sorted && cell > -kFastCellLimit && hi < kFastCellLimit) {
            const uint32_t slot = Shift(lv, static_cast<uint32_t>(p.slot), p.cell - lv.base, cell - lv.base);
            p.slot = static_cast<int32_t>(slot);
            p.cell = cell;
            WriteLane(lv.lanes.blocks[slot >> 2], slot & 3u, box);
            SetSpan(lv, p, static_cast<uint8_t>(kMaxSpan));
            SetStayRange(p);
            if (static_cast<uint32_t>(lv.spanCount[kMaxSpan]) < lv.LiveCount() && Widened(lv))
                WidenLevel(p.layer);
            return;
        }
    }
    const Placement where = box.IsValid() ? Place(p.layer, box) : Placement{kNoLevel, 0, 0};
    if (where.level == kOverflowLevel && p.level == kOverflowLevel) {
        const auto slot = static_cast<uint32_t>(p.slot);
        WriteLane(layers_[p.layer].overflow.blocks[slot >> 2], slot & 3u, box);
        return;
    }
    if (where.level == kNoLevel && p.level == kNoLevel) return;
    Detach(id);
    Attach(id, where);
}

void Broadphase::SetLayer(ProxyId id, int layer) {
    if (!Contains(id)) return;
    if (layer < 0 || layer >= kLayerCount) throw std::out_of_range("Broadphase: layer must be 0..31");
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (p.layer == layer) return;
    SyncBox(p);
    Detach(id);
    p.layer = static_cast<uint8_t>(layer);
    Attach(id, p.box.IsValid() ? Place(layer, p.box) : Placement{kNoLevel, 0, 0});
}

void Broadphase::Remove(ProxyId id) {
    if (!Contains(id)) return;
    Proxy& p = proxies_[static_cast<size_t>(id)];
    SyncBox(p);  // its last bounds stay readable
    Detach(id);
    p.live = false;
    p.slot = freeProxy_;
    freeProxy_ = id;
    --liveCount_;
}

uint32_t Broadphase::AppendLane(Lanes& lanes, ProxyId id) {
    const Proxy& p = proxies_[static_cast<size_t>(id)];
    const uint32_t slot = lanes.count++;
    if ((slot & 3u) == 0) {
        // The last block stays empty, so a query may read one block past the lanes without a check.
        if (lanes.blocks.empty()) {
            lanes.blocks.push_back(kEmptyBlock);
            ++blockCount_;
        }
        lanes.blocks.push_back(kEmptyBlock);
        ++blockCount_;
        // Every hit of a query is a lane of some block, so with this room the query's scan writes without
        // checks. The buffers never shrink, so the writes need no per-query clearing either.
        if (hits_.size() < 4 * blockCount_ + kHitSlack) {
            hits_.resize(4 * blockCount_ + kHitSlack);
            passed_.resize(hits_.size());
        }
    }
    Block& b = lanes.blocks[slot >> 2];
    WriteLane(b, slot & 3u, p.box);
    b.userId[slot & 3u] = p.userId;
    b.proxy[slot & 3u] = id;
    return slot;
}

void Broadphase::PopLane(Lanes& lanes) {
    const uint32_t slot = --lanes.count;
    if ((slot & 3u) == 0) {
        lanes.blocks.pop_back();
        --blockCount_;
        lanes.blocks.back() = kEmptyBlock;  // the new empty last block
        return;
    }
    Block& b = lanes.blocks[slot >> 2];
    const uint32_t lane = slot & 3u;
    WriteLane(b, lane, Aabb{glm::vec3(kNaN), glm::vec3(kNaN)});
    b.userId[lane] = 0;
    b.proxy[lane] = kNullProxy;
}

void Broadphase::SwapLanes(Lanes& lanes, uint32_t a, uint32_t b) {
    Block& ba = lanes.blocks[a >> 2];
    Block& bb = lanes.blocks[b >> 2];
    const uint32_t la = a & 3u, lb = b & 3u;
    std::swap(ba.minZ[la], bb.minZ[lb]);
    std::swap(ba.maxZ[la], bb.maxZ[lb]);
    std::swap(ba.minX[la], bb.minX[lb]);
    std::swap(ba.maxX[la], bb.maxX[lb]);
    std::swap(ba.minY[la], bb.minY[lb]);
    std::swap(ba.maxY[la], bb.maxY[lb]);
    std::swap(ba.userId[la], bb.userId[lb]);
    std::swap(ba.proxy[la], bb.proxy[lb]);
    // Dead lanes have no proxy to tell.
    if (ba.proxy[la] != kNullProxy)
        proxies_[static_cast<size_t>(ba.proxy[la])].slot = static_cast<int32_t>(a);
    if (bb.proxy[lb] != kNullProxy)
        proxies_[static_cast<size_t>(bb.proxy[lb])].slot = static_cast<int32_t>(b);
}

void Broadphase::ClearLanes(Lanes& lanes) {
    blockCount_ -= lanes.blocks.size();
    lanes.blocks.clear();
    lanes.count = 0;
}

void Broadphase::Rebuild(Level& lv) {
    // A stable counting sort of the live lanes by bucket: sorted lanes keep their order, unsorted ones
    // follow in the order they came, and dead ones are dropped.
    const auto window = static_cast<size_t>(lv.windowSize());
    std::vector<uint32_t>& cursor = rebuildStart_;
    cursor.assign(window + 1, 0);
    const Block* const old = lv.lanes.blocks.data();
    const uint32_t count = lv.lanes.count;
    auto bucketOf = [&](ProxyId id) {
        return static_cast<size_t>(int64_t{proxies_[static_cast<size_t>(id)].cell} - lv.base);
    };
    for (uint32_t i = 0; i < count; ++i) {
        const ProxyId id = old[i >> 2].proxy[i & 3u];
        if (id != kNullProxy) ++cursor[bucketOf(id) + 1];
    }
    for (size_t k = 1; k <= window; ++k) cursor[k] += cursor[k - 1];
    const uint32_t live = cursor[window];
    rebuildBlocks_.assign((live + 3) / 4 + 1, kEmptyBlock);
    Block* const blocks = rebuildBlocks_.data();
    for (uint32_t i = 0; i < count; ++i) {
        const Block& from = old[i >> 2];
        const uint32_t lane = i & 3u;
        const ProxyId id = from.proxy[lane];
        if (id == kNullProxy) continue;
        const uint32_t slot = cursor[bucketOf(id)]++;
        Block& to = blocks[slot >> 2];
        const uint32_t at = slot & 3u;
        CopyLane(from, lane, to, at);
        to.proxy[at] = id;
        proxies_[static_cast<size_t>(id)].slot = static_cast<int32_t>(slot);
    }
    // Each cursor now stands at the end of its bucket, which is where the next one starts.
    lv.start[0] = 0;
    for (size_t k = 0; k < window; ++k) lv.start[k + 1] = cursor[k];
    blockCount_ = blockCount_ - lv.lanes.blocks.size() + rebuildBlocks_.size();
    lv.lanes.blocks.swap(rebuildBlocks_);
    lv.lanes.count = live;
    lv.dead = 0;
}

void Broadphase::SortInUnsorted(uint32_t layerBits) {
    for (; layerBits != 0; layerBits &= layerBits - 1) {
        const int index = std::countr_zero(layerBits);
        SortInUnsorted(layers_[static_cast<size_t>(index)]);
        unsortedLayers_ &= ~(1u << index);
    }
}

void Broadphase::SortInUnsorted(Layer& layer) {
    for (uint32_t levels = layer.unsortedMask; levels != 0; levels &= levels - 1) {
        Level& lv = layer.levels[static_cast<size_t>(std::countr_zero(levels))];
        const int64_t window = lv.windowSize();
        const uint32_t unsorted = lv.lanes.count - lv.start.back();
        if (uint64_t{unsorted} * kRebuildRatio >= uint64_t{lv.lanes.count} + static_cast<uint64_t>(window)) {
            Rebuild(lv);
            continue;
        }
        while (lv.start.back() != lv.lanes.count) {
            const uint32_t slot = lv.start.back();
            const ProxyId id = lv.lanes.blocks[slot >> 2].proxy[slot & 3u];
            if (id == kNullProxy) {
                ++lv.start.back();  // a dead lane may sit in any bucket: the last is nearest
                continue;
            }
            Proxy& p = proxies_[static_cast<size_t>(id)];
            p.slot = static_cast<int32_t>(Shift(lv, slot, window, p.cell - lv.base));
        }
    }
    layer.unsortedMask = 0;
}

uint32_t Broadphase::Shift(Level& lv, uint32_t slot, int64_t fromBucket, int64_t toBucket) {
    // Buckets stay packed: crossing the boundary to the next bucket swaps the lane with the last lane of its
    // bucket and moves the boundary down by one; going back swaps with the first and moves it up. Empty
    // buckets on the way cost only their boundary. Bucket windowSize() is the space past the last bucket.
    uint32_t* const start = lv.start.data();
    for (int64_t k = fromBucket; k < toBucket; ++k) {
        const uint32_t last = start[k + 1] - 1;
        if (slot != last) SwapLanes(lv.lanes, slot, last);
        slot = last;
        start[k + 1] = last;
    }
    for (int64_t k = fromBucket; k > toBucket; --k) {
        const uint32_t first = start[k];
        if (slot != first) SwapLanes(lv.lanes, slot, first);
        slot = first;
        start[k] = first + 1;
    }
    return slot;
}

bool Broadphase::Widened(const Level& lv) {
    const uint32_t live = lv.LiveCount();
    return live >= kMinProxiesToWiden && kWidenShare * static_cast<uint64_t>(lv.spanCount[kMaxSpan]) >= live;
}

void Broadphase::WidenLevel(int layer) {
    // In the order of the records, which a pass reads far faster than in the lanes' order. The level's
    // look-back already is the widest span, so queries read no more for it.
    Level& lv = layers_[static_cast<size_t>(layer)].levels[0];
    for (Proxy& p : proxies_) {
        if (!p.live || p.layer != layer || p.level != 0 || p.span == kMaxSpan) continue;
        SetSpan(lv, p, static_cast<uint8_t>(kMaxSpan));
        SetStayRange(p);
    }
}

void Broadphase::Attach(ProxyId id, const Placement& where) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p.level = where.level;
    p.span = where.span;
    // A proxy joining a widened level starts widened, or its first steps would start another pass.
    if (where.level == 0 && Widened(layers_[p.layer].levels[0])) p.span = static_cast<uint8_t>(kMaxSpan);
    p.cell = where.cell;
    p.slot = -1;
    SetStayRange(p);
    if (where.level == kNoLevel) return;
    scan_.stale |= 1u << p.layer;
    Layer& layer = layers_[p.layer];
    ++layer.count;
    if (where.level == kOverflowLevel) {
        p.slot = static_cast<int32_t>(AppendLane(layer.overflow, id));
        return;
    }
    Level& lv = layer.levels[where.level];
    ++lv.spanCount[p.span];
    lv.lookback = std::max<int32_t>(lv.lookback, p.span);
    layer.levelMask |= 1u << where.level;
    layer.unsortedMask |= 1u << where.level;
    unsortedLayers_ |= 1u << p.layer;
    // Past the last bucket until the next query of the layer sorts it in.
    p.slot = static_cast<int32_t>(AppendLane(lv.lanes, id));
}

void Broadphase::Detach(ProxyId id) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (p.level == kNoLevel) return;
    scan_.stale |= 1u << p.layer;
    Layer& layer = layers_[p.layer];
    --layer.count;
    if (p.level == kOverflowLevel) {
        const uint32_t last = layer.overflow.count - 1;
        const auto slot = static_cast<uint32_t>(p.slot);
        if (slot != last) SwapLanes(layer.overflow, slot, last);
        PopLane(layer.overflow);
    } else {
        Level& lv = layer.levels[p.level];
        const auto slot = static_cast<uint32_t>(p.slot);
        if (slot + 1 == lv.lanes.count && slot >= lv.start.back()) {
            PopLane(lv.lanes);  // the newest unsorted lane, often one just inserted
        } else {
            // Left dead in place: NaN never matches, and the lanes around it keep their buckets.
            Block& b = lv.lanes.blocks[slot >> 2];
            WriteLane(b, slot & 3u, Aabb{glm::vec3(kNaN), glm::vec3(kNaN)});
            b.userId[slot & 3u] = 0;
            b.proxy[slot & 3u] = kNullProxy;
            ++lv.dead;
        }
        --lv.spanCount[p.span];
        while (lv.lookback > 0 && lv.spanCount[static_cast<size_t>(lv.lookback)] == 0) --lv.lookback;
        const uint32_t bit = 1u << p.level;
        if (lv.LiveCount() == 0) {
            ClearLanes(lv.lanes);
            std::fill(lv.start.begin(), lv.start.end(), 0u);
            lv.dead = 0;
            layer.levelMask &= ~bit;
        } else if (lv.dead >= kMinDeadToCompact && 2 * lv.dead >= lv.lanes.count) {
            Rebuild(lv);
        }
        if (!lv.HasUnsorted()) layer.unsortedMask &= ~bit;
        if (layer.unsortedMask == 0) unsortedLayers_ &= ~(1u << p.layer);
    }
    p.level = kNoLevel;
    p.slot = -1;
    SetStayRange(p);
}

// The query box once per lane. Passed by value into the scan, so no store of a hit can be taken for a
// change to it and the compiler keeps it in registers.
struct Broadphase::QueryLanes {
#if defined(__SSE2__)
    __m128 minZ, maxZ, minX, maxX, minY, maxY;
#else
    Aabb box;
#endif
};

#if TG_BROADPHASE_PACKED_SCAN
namespace {
using Bytes16 = uint8_t __attribute__((vector_size(16)));

// For each 4-bit hit mask, the byte shuffle that moves the hit lanes' ids to the front, in lane order.
struct PackTable {
    alignas(16) uint8_t shuffle[16][16];
    uint8_t hits[16];
};
constexpr PackTable MakePackTable() {
    PackTable t{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        unsigned to = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            if (((mask >> lane) & 1u) == 0) continue;
            for (unsigned byte = 0; byte < 4; ++byte)
                t.shuffle[mask][4 * to + byte] = uint8_t(4 * lane + byte);
            ++to;
        }
        for (unsigned byte = 4 * to; byte < 16; ++byte) t.shuffle[mask][byte] = uint8_t(byte);
        t.hits[mask] = uint8_t(to);
    }
    return t;
}
constexpr PackTable kPackTable = MakePackTable();
}  // namespace
#endif

// Writes every candidate and advances only on a hit. With kSkipEmpty a block without hits writes nothing,
// which pays where hits are rare enough for that branch to predict well. kPacked writes a block's hits with
// one byte shuffle and one store instead of four stores and counts; it needs SSSE3 from the caller.
template <bool kSkipEmpty, bool kPacked>
[[gnu::always_inline]] inline size_t Broadphase::FilterBlocks(const Block* b, const Block* const end,
                                                              const QueryLanes& q, uint32_t* __restrict out,
                                                              size_t count) {
    for (; b < end; ++b) {
#if defined(__SSE2__)
        __m128 m = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b->minZ), q.maxZ),
                              _mm_cmpge_ps(_mm_load_ps(b->maxZ), q.minZ));
        m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b->minX), q.maxX),
                                     _mm_cmpge_ps(_mm_load_ps(b->maxX), q.minX)));
        m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b->minY), q.maxY),
                                     _mm_cmpge_ps(_mm_load_ps(b->maxY), q.minY)));
        const auto bits = static_cast<unsigned>(_mm_movemask_ps(m));
#else
        unsigned bits = 0;
        for (int lane = 0; lane < 4; ++lane) {
            const bool hit = (b->minZ[lane] <= q.box.max.z) & (b->maxZ[lane] >= q.box.min.z) &
                             (b->minX[lane] <= q.box.max.x) & (b->maxX[lane] >= q.box.min.x) &
                             (b->minY[lane] <= q.box.max.y) & (b->maxY[lane] >= q.box.min.y);
            bits |= static_cast<unsigned>(hit) << lane;
        }
#endif
        if (kSkipEmpty && bits == 0) continue;
#if TG_BROADPHASE_PACKED_SCAN
        if constexpr (kPacked) {
            Bytes16 ids, order;
            std::memcpy(&ids, b->userId, sizeof ids);
            std::memcpy(&order, kPackTable.shuffle[bits], sizeof order);
            const Bytes16 packed = __builtin_shuffle(ids, order);
            std::memcpy(out + count, &packed, sizeof packed);  // the hit buffer has room past every lane
            count += kPackTable.hits[bits];
            continue;
        }
#endif
        out[count] = b->userId[0];
        count += bits & 1u;
        out[count] = b->userId[1];
        count += (bits >> 1) & 1u;
        out[count] = b->userId[2];
        count += (bits >> 2) & 1u;
        out[count] = b->userId[3];
        count += bits >> 3;
    }
    return count;
}

// A run of a block or two comes from a small query in a sparse stretch, where most blocks miss; longer runs
// have hits too often for a skip to predict. A short run is read as exactly two blocks, moved back from the
// empty last block if need be, so the loop's end does not depend on the query: more lanes than needed are
// harmless, since each is tested exactly and none twice.
template <bool kPacked>
[[gnu::always_inline]] inline size_t Broadphase::TestBlocks(const Block* b, const Block* const end,
                                                            const Block* lastPair, const QueryLanes& q,
                                                            uint32_t* out, size_t count) {
    if (end - b <= 2) {
        b = std::min(b, lastPair);
        return FilterBlocks<true, kPacked>(b, b + 2, q, out, count);
    }
    return FilterBlocks<false, kPacked>(b, end, q, out, count);
}

void Broadphase::RefreshScan(uint32_t layerBits) {
    if (const uint32_t unsorted = unsortedLayers_ & layerBits; unsorted != 0) SortInUnsorted(unsorted);
    mappedLayers_ &= ~layerBits;
    for (uint32_t bits = layerBits; bits != 0; bits &= bits - 1) {
        const auto index = static_cast<size_t>(std::countr_zero(bits));
        const Layer& layer = layers_[index];
        queriesSinceChange_[index] = 0;
        LayerScan& scan = scan_.layers[index];
        scan.levelCount = 0;
        scan.sweep = SweepScan{};
        for (uint32_t levels = layer.levelMask; levels != 0; levels &= levels - 1) {
            const int level = std::countr_zero(levels);
            const Level& lv = layer.levels[static_cast<size_t>(level)];
            // A level holding proxies has a window and at least two blocks, the last one empty.
            ScanLevel& s = scan.levels[scan.levelCount++];
            s.blocks = lv.lanes.blocks.data();
            s.lastPair = s.blocks + lv.lanes.blocks.size() - 2;
            s.start = lv.start.data();
            s.inv = invCell_[level];
            s.base = lv.base;
            s.lookback = lv.lookback;
            s.lastCell = static_cast<int32_t>(lv.base + lv.windowSize() - 1);
        }
        const Lanes& overflow = layer.overflow;
        scan.overflowBegin = scan.overflowEnd = scan.overflowLastPair = nullptr;
        if (overflow.count != 0) {
            scan.overflowBegin = overflow.blocks.data();
            scan.overflowEnd = scan.overflowBegin + ((overflow.count + 3) >> 2);
            scan.overflowLastPair = scan.overflowBegin + overflow.blocks.size() - 2;
        }
    }
    scan_.stale &= ~layerBits;
}

#if TG_BROADPHASE_WIDE_SCAN
namespace {
// For each 8-bit hit mask, the lanes that hit, in lane order, then junk; and how many hit.
struct WidePackTable {
    alignas(8) uint8_t lanes[256][8];
    uint8_t hits[256];
};
constexpr WidePackTable MakeWidePackTable() {
    WidePackTable t{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned to = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (((mask >> lane) & 1u) != 0) t.lanes[mask][to++] = uint8_t(lane);
        }
        t.hits[mask] = uint8_t(to);
        for (unsigned rest = to; rest < 8; ++rest) t.lanes[mask][rest] = 0;
    }
    return t;
}
constexpr WidePackTable kWidePackTable = MakeWidePackTable();
}  // namespace

// Eight lanes per compare; each block's hits are moved to the front by one permute and written whole.
// Without kTestY the query spans every lane's y range, so only z and x can reject. Not forced inline:
// GatherWith is built for older processors too; GatherWide, built for AVX2, inlines it.
template <bool kTestY>
[[gnu::target("avx2")]] size_t Broadphase::ScanWideBlocks(const WideBlock* b, const WideBlock* const end,
                                                          const Aabb& box, uint32_t* out, size_t count) {
    const __m256 minZ = _mm256_set1_ps(box.min.z), maxZ = _mm256_set1_ps(box.max.z);
    const __m256 minX = _mm256_set1_ps(box.min.x), maxX = _mm256_set1_ps(box.max.x);
    const __m256 minY = _mm256_set1_ps(box.min.y), maxY = _mm256_set1_ps(box.max.y);
    for (; b < end; ++b) {
        __m256 m = _mm256_and_ps(_mm256_cmp_ps(_mm256_load_ps(b->minZ), maxZ, _CMP_LE_OQ),
                                 _mm256_cmp_ps(_mm256_load_ps(b->maxZ), minZ, _CMP_GE_OQ));
        m = _mm256_and_ps(m, _mm256_and_ps(_mm256_cmp_ps(_mm256_load_ps(b->minX), maxX, _CMP_LE_OQ),
                                           _mm256_cmp_ps(_mm256_load_ps(b->maxX), minX, _CMP_GE_OQ)));
        if constexpr (kTestY) {
            m = _mm256_and_ps(m, _mm256_and_ps(_mm256_cmp_ps(_mm256_load_ps(b->minY), maxY, _CMP_LE_OQ),
                                               _mm256_cmp_ps(_mm256_load_ps(b->maxY), minY, _CMP_GE_OQ)));
        }
        const auto bits = static_cast<unsigned>(_mm256_movemask_ps(m));
        const __m256i order = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kWidePackTable.lanes[bits])));
        const __m256i ids = _mm256_load_si256(reinterpret_cast<const __m256i*>(b->userId));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count), _mm256_permutevar8x32_epi32(ids, order));
        count += kWidePackTable.hits[bits];
    }
    return count;
}
#endif

template <bool kPacked, bool kWide>
[[gnu::always_inline]] inline void Broadphase::GatherWith(const Aabb& box, uint32_t layerMask) {
    uint32_t* const out = hits_.data();  // room for every lane, see AppendLane
    size_t count = 0;
#if defined(__SSE2__)
    const QueryLanes q{_mm_set1_ps(box.min.z), _mm_set1_ps(box.max.z), _mm_set1_ps(box.min.x),
                       _mm_set1_ps(box.max.x), _mm_set1_ps(box.min.y), _mm_set1_ps(box.max.y)};
#else
    const QueryLanes q{box};
#endif
    const ZRange zRange = ZRangeOf(box);
    for (uint32_t mask = layerMask; mask != 0; mask &= mask - 1) {
        const LayerScan& layer = scan_.layers[static_cast<size_t>(std::countr_zero(mask))];
        if (const SweepScan& w = layer.sweep; w.blocks != nullptr) {
            const auto c0 = static_cast<int32_t>(MapIndex(box.min.z, w.origin, w.inv, w.lastCell));
            const auto c1 = static_cast<int32_t>(MapIndex(box.max.z, w.origin, w.inv, w.lastCell));
            // Lanes before the first reaching the query's first cell end before it; lanes past the last
            // cell's start after the query.
            const uint32_t first = w.reach[c0], end = w.start[c1 + 1];
            bool scanned = false;
#if TG_BROADPHASE_WIDE_SCAN
            if constexpr (kWide) {
                if (w.wide != nullptr) {
                    const WideBlock* const from = w.wide + (first >> 3);
                    const WideBlock* const to = w.wide + ((end + 7) >> 3);
                    count = box.min.y <= w.minY && box.max.y >= w.maxY
                                ? ScanWideBlocks<false>(from, to, box, out, count)
                                : ScanWideBlocks<true>(from, to, box, out, count);
                    scanned = true;
                }
            }
#endif
            if (!scanned) {
                count = TestBlocks<kPacked>(w.blocks + (first >> 2), w.blocks + ((end + 3) >> 2), w.lastPair,
                                            q, out, count);
            }
        }
        const ScanLevel* const levelsEnd = layer.levels.data() + layer.levelCount;
        for (const ScanLevel* s = layer.levels.data(); s != levelsEnd; ++s) {
            // A proxy overlapping the query sits at most `lookback` buckets before the query's first one.
            const CellRange cells = CellsOf(zRange, s->inv);
            const int32_t first = std::max(cells.first - s->lookback, s->base);
            const int32_t last = std::min(cells.last, s->lastCell);
            if (first > last) continue;
            // Whole blocks from the one holding the first bucket's first lane: lanes before it belong to
            // buckets too far back to reach the query, lanes after the last bucket start past it, so the
            // z test drops both and each proxy is still seen once.
            count = TestBlocks<kPacked>(s->blocks + (s->start[first - s->base] >> 2),
                                        s->blocks + ((s->start[last + 1 - s->base] + 3) >> 2), s->lastPair, q,
                                        out, count);
        }
        if (layer.overflowBegin != layer.overflowEnd) {
            count = TestBlocks<kPacked>(layer.overflowBegin, layer.overflowEnd, layer.overflowLastPair, q,
                                        out, count);
        }
    }
    hitCount_ = count;
}

#if TG_BROADPHASE_PACKED_SCAN
[[gnu::target("ssse3")]] void Broadphase::GatherPacked(const Aabb& box, uint32_t layerMask) {
    GatherWith<true>(box, layerMask);
}
#endif

#if TG_BROADPHASE_WIDE_SCAN
[[gnu::target("avx2")]] void Broadphase::GatherWide(const Aabb& box, uint32_t layerMask) {
    GatherWith<true, true>(box, layerMask);
}
#endif

namespace {
// Scale and cell count covering [lo, hi] with about `want` cells, at most `cap`; one cell for a range that
// is empty or not finite.
struct MapAxis {
    float origin = 0, inv = 0;
    int32_t cells = 1;
};
MapAxis MakeMapAxis(float lo, float hi, double cellLength, int32_t cap) {
    MapAxis a;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return a;
    const double want = std::ceil((double{hi} - lo) / cellLength);
    a.cells = static_cast<int32_t>(std::clamp(want, 1.0, static_cast<double>(cap)));
    a.origin = lo;
    a.inv = static_cast<float>(a.cells / (double{hi} - lo));
    if (!std::isfinite(a.inv)) a = MapAxis{};
    return a;
}

// A count-based cap keeps a build linear in the layer's size, and a hard one bounds its memory: the
// sweep's cells, and the occupancy map's, whose build counts per band and cell.
constexpr int32_t kMaxMapCells = int32_t{1} << 16;
constexpr int32_t kMaxOccupancyCells = int32_t{1} << 14;
constexpr int64_t kMapCellsPerProxy = 16;
// A layer's map is built once it has answered this many queries per proxy (plus a constant) unchanged, so
// the build and the full Moves it causes are paid back many times over.
constexpr uint32_t kQueriesPerProxyBeforeMap = 4;
constexpr uint32_t kMinQueriesBeforeMap = 64;
// A layer of fewer proxies is scanned about as fast as its map is read, and such layers (a few moving
// props) tend to change every frame or two: no map or sweep for them.
constexpr uint32_t kMinSettledProxies = 16;
}  // namespace

void Broadphase::CountQuery(int layer) {
    const auto index = static_cast<size_t>(layer);
    const auto proxies = static_cast<uint32_t>(layers_[index].count);
    if (++queriesSinceChange_[index] < kQueriesPerProxyBeforeMap * proxies + kMinQueriesBeforeMap) return;
    queriesSinceChange_[index] = 0;
    if (proxies >= kMinSettledProxies) BuildMap(layer);
}

void Broadphase::BuildMap(int layerIndex) {
    const Layer& layer = layers_[static_cast<size_t>(layerIndex)];
    // Every live lane of the layer, with its current bounds (Move's fast path writes only the lane).
    auto forEachLane = [&](auto&& fn) {
        auto lanes = [&](const Lanes& l) {
            for (uint32_t i = 0; i < l.count; ++i) {
                const Block& b = l.blocks[i >> 2];
                if (b.proxy[i & 3u] != kNullProxy) fn(b, i & 3u);
            }
        };
        for (uint32_t levels = layer.levelMask; levels != 0; levels &= levels - 1)
            lanes(layer.levels[static_cast<size_t>(std::countr_zero(levels))].lanes);
        lanes(layer.overflow);
    };
    float zLo = kInf, zHi = -kInf, xLo = kInf, xHi = -kInf;
    forEachLane([&](const Block& b, uint32_t lane) {
        zLo = std::min(zLo, b.minZ[lane]);
        zHi = std::max(zHi, b.maxZ[lane]);
        xLo = std::min(xLo, b.minX[lane]);
        xHi = std::max(xHi, b.maxX[lane]);
    });
    const auto cap = static_cast<int32_t>(
        std::min<int64_t>(kMaxOccupancyCells, kMapCellsPerProxy * layer.count + kMinQueriesBeforeMap));
    const MapAxis z = MakeMapAxis(zLo, zHi, 0.25 / invCell_[0], cap);
    const MapAxis x = MakeMapAxis(xLo, xHi, (double{xHi} - xLo) / kMapBands, kMapBands);
    OccupancyMap& map = maps_[static_cast<size_t>(layerIndex)];
    const float lastCell = static_cast<float>(z.cells - 1), lastBand = static_cast<float>(x.cells - 1);
    const float origin[4] = {z.origin, z.origin, x.origin, x.origin};
    const float inv[4] = {z.inv, z.inv, x.inv, x.inv};
    const float last[4] = {lastCell, lastCell, lastBand, lastBand};
    std::copy(origin, origin + 4, map.origin);
    std::copy(inv, inv + 4, map.inv);
    std::copy(last, last + 4, map.last);
    // Per band, +1 where a proxy's cells begin and -1 past their end, summed into the cells afterwards:
    // linear in the proxies however long they are.
    const size_t stride = static_cast<size_t>(z.cells) + 1;
    mapScratch_.assign(stride * kMapBands, 0);
    forEachLane([&](const Block& b, uint32_t lane) {
        const auto c0 = static_cast<size_t>(MapIndex(b.minZ[lane], z.origin, z.inv, lastCell));
        const auto c1 = static_cast<size_t>(MapIndex(b.maxZ[lane], z.origin, z.inv, lastCell));
        const auto b0 = static_cast<size_t>(MapIndex(b.minX[lane], x.origin, x.inv, lastBand));
        const auto b1 = static_cast<size_t>(MapIndex(b.maxX[lane], x.origin, x.inv, lastBand));
        for (size_t band = b0; band <= b1; ++band) {
            ++mapScratch_[band * stride + c0];
            --mapScratch_[band * stride + c1 + 1];
        }
        // Its next Move must take the full path, which marks the layer changed and so drops the map.
        Proxy& p = proxies_[static_cast<size_t>(b.proxy[lane])];
        p.stayMin = kInf;
        p.reachMax = -kInf;
    });
    map.cells.assign(static_cast<size_t>(z.cells), 0);
    for (size_t band = 0; band < kMapBands; ++band) {
        int32_t open = 0;
        for (size_t c = 0; c < static_cast<size_t>(z.cells); ++c) {
            open += mapScratch_[band * stride + c];
            map.cells[c] |= MapCell{open > 0 ? 1u : 0u} << band;
        }
    }
    mappedLayers_ |= 1u << layerIndex;
    BuildSweep(layerIndex);
}

void Broadphase::BuildSweep(int layerIndex) {
    const Layer& layer = layers_[static_cast<size_t>(layerIndex)];
    const Level& lv = layer.levels[0];
    if ((layer.levelMask & 1u) == 0 || lv.LiveCount() < kMinSettledProxies) return;
    // Cells a quarter of a bucket long over the range of the lanes' min z; any monotone mapping keeps the
    // scan exact, so clamping and the cap only make cells coarser.
    float lo = kInf, hi = -kInf;
    for (uint32_t i = 0; i < lv.lanes.count; ++i) {
        const Block& b = lv.lanes.blocks[i >> 2];
        if (b.proxy[i & 3u] == kNullProxy) continue;
        lo = std::min(lo, b.minZ[i & 3u]);
        hi = std::max(hi, b.minZ[i & 3u]);
    }
    const auto cap = static_cast<int32_t>(
        std::min<int64_t>(kMaxMapCells, int64_t{8} * lv.LiveCount() + kMinQueriesBeforeMap));
    const MapAxis z = MakeMapAxis(lo, hi, 0.25 / invCell_[0], cap);
    const float lastCell = static_cast<float>(z.cells - 1);
    auto cellOf = [&](float v) { return static_cast<int32_t>(MapIndex(v, z.origin, z.inv, lastCell)); };
    // A counting sort by the cell of min z.
    Sweep& sweep = sweeps_[static_cast<size_t>(layerIndex)];
    std::vector<uint32_t>& start = sweep.start;
    start.assign(static_cast<size_t>(z.cells) + 1, 0);
    for (uint32_t i = 0; i < lv.lanes.count; ++i) {
        const Block& b = lv.lanes.blocks[i >> 2];
        if (b.proxy[i & 3u] != kNullProxy) ++start[static_cast<size_t>(cellOf(b.minZ[i & 3u])) + 1];
    }
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<uint32_t>& cursor = rebuildStart_;
    cursor.assign(start.begin(), start.end() - 1);
    sweep.blocks.assign((lv.LiveCount() + 3) / 4 + 1, kEmptyBlock);
    for (uint32_t i = 0; i < lv.lanes.count; ++i) {
        const Block& from = lv.lanes.blocks[i >> 2];
        const uint32_t lane = i & 3u;
        if (from.proxy[lane] == kNullProxy) continue;
        const uint32_t slot = cursor[static_cast<size_t>(cellOf(from.minZ[lane]))]++;
        Block& to = sweep.blocks[slot >> 2];
        const uint32_t at = slot & 3u;
        CopyLane(from, lane, to, at);
        to.proxy[at] = from.proxy[lane];
    }
    // A lane can reach a query only if its max z reaches the query's first cell, which the cells map
    // monotonically: each cell's first reaching lane is the least over the lanes ending there or later.
    const uint32_t live = lv.LiveCount();
    std::vector<uint32_t>& reach = sweep.reach;
    reach.assign(static_cast<size_t>(z.cells) + 1, live);
    float minY = kInf, maxY = -kInf;
    for (uint32_t slot = 0; slot < live; ++slot) {
        const Block& b = sweep.blocks[slot >> 2];
        uint32_t& first = reach[static_cast<size_t>(cellOf(b.maxZ[slot & 3u]))];
        first = std::min(first, slot);
        minY = std::min(minY, b.minY[slot & 3u]);
        maxY = std::max(maxY, b.maxY[slot & 3u]);
    }
    for (size_t k = reach.size() - 1; k-- > 0;) reach[k] = std::min(reach[k], reach[k + 1]);
    // The layer's scan reads the sweep instead of level 0, the first of its levels, until its next change.
    LayerScan& scan = scan_.layers[static_cast<size_t>(layerIndex)];
    std::copy(scan.levels.begin() + 1, scan.levels.begin() + scan.levelCount, scan.levels.begin());
    --scan.levelCount;
    if (wide_) BuildWideSweep(sweep, lv.LiveCount());
    scan.sweep = {sweep.blocks.data(),
                  sweep.blocks.data() + sweep.blocks.size() - 2,
                  wide_ ? sweep.wide.data() : nullptr,
                  start.data(),
                  reach.data(),
                  z.origin,
                  z.inv,
                  lastCell,
                  minY,
                  maxY};
}

void Broadphase::BuildWideSweep(Sweep& sweep, uint32_t lanes) {
    // Unused lanes stay NaN, which no compare accepts.
    WideBlock empty{};
    for (uint32_t lane = 0; lane < 8; ++lane) CopyLane(kEmptyBlock, 0, empty, lane);
    sweep.wide.assign((lanes + 7) / 8, empty);
    for (uint32_t i = 0; i < lanes; ++i) {
        const Block& from = sweep.blocks[i >> 2];
        const uint32_t lane = i & 3u;
        WideBlock& to = sweep.wide[i >> 3];
        const uint32_t at = i & 7u;
        CopyLane(from, lane, to, at);
    }
}

void Broadphase::Gather(const Aabb& box, uint32_t layerMask) {
    hitCount_ = 0;
    if (!box.IsValid()) return;
    if (const uint32_t stale = scan_.stale & layerMask; stale != 0) [[unlikely]]
        RefreshScan(stale);
    // One layer, the usual probe (std::has_single_bit would be a library call without POPCNT).
    if (layerMask != 0 && (layerMask & (layerMask - 1)) == 0 && (mappedLayers_ & layerMask) == 0)
        CountQuery(std::countr_zero(layerMask));
#if TG_BROADPHASE_WIDE_SCAN
    if (wide_ && packedScan_) return GatherWide(box, layerMask);
#endif
#if TG_BROADPHASE_PACKED_SCAN
    if (packedScan_) return GatherPacked(box, layerMask);
#endif
    GatherWith<false>(box, layerMask);
}

bool Broadphase::UseWideVectors(bool on) {
    wide_ = on && WideIdSortAvailable();
    // Sweeps are built for one width: every layer builds its own again once settled.
    scan_.stale = ~0u;
    return wide_;
}

bool Broadphase::UsePackedScan(bool on) {
#if TG_BROADPHASE_PACKED_SCAN
    __builtin_cpu_init();
    packedScan_ = on && __builtin_cpu_supports("ssse3");
#else
    packedScan_ = false;
#endif
    return packedScan_;
}

std::span<const uint32_t> Broadphase::QueryUnordered(const Aabb& box, uint32_t layerMask) {
    if (MapRulesOut(box, layerMask)) return {};
    Gather(box, layerMask);
    return {hits_.data(), hitCount_};
}

void Broadphase::Query(const Aabb& box, uint32_t layerMask, std::vector<uint32_t>& outUserIds) {
    if (MapRulesOut(box, layerMask)) {
        outUserIds.clear();
        return;
    }
    Gather(box, layerMask);
    if (hitCount_ == 0) {
        outUserIds.clear();  // the usual answer of a small probe
        return;
    }
    uint32_t all = userIdBits_;
    if (all >= kSmallIdBound) {
        all = 0;
        for (size_t i = 0; i < hitCount_; ++i) all |= hits_[i];
    }
    SortAndCopy(hits_.data(), hitCount_, all, outUserIds);
}

bool Broadphase::BitmapSort(const uint32_t* ids, size_t n, uint32_t minId, uint32_t maxId,
                            std::vector<uint32_t>& outUserIds) {
    const uint64_t words = ((uint64_t{maxId} - minId) >> 6) + 1;
    if (words > kBitmapMaxWords || words * 16 > uint64_t{n} * n) return false;
    if (bitmap_.size() < words) bitmap_.resize(static_cast<size_t>(words));
    uint64_t* const bits = bitmap_.data();
    uint64_t repeated = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t offset = ids[i] - minId;
        const uint64_t bit = uint64_t{1} << (offset & 63u);
        repeated |= bits[offset >> 6] & bit;
        bits[offset >> 6] |= bit;
    }
    if (repeated != 0) {
        // A repeated id must come back once per proxy, which a bitmap cannot count.
        for (size_t i = 0; i < n; ++i) bits[(ids[i] - minId) >> 6] = 0;
        return false;
    }
    // Read back in order over the ids, which are all in the bitmap now and have room for one write past
    // the last. Most words hold none to two ids: two are taken without branching, and only the rest loop.
    uint32_t* const sorted = const_cast<uint32_t*>(ids);
    size_t k = 0;
    for (uint64_t w = 0; w < words; ++w) {
        const uint32_t at = minId + static_cast<uint32_t>(w << 6);
        uint64_t word = bits[w];
        bits[w] = 0;
        // The top bit keeps the count defined for an empty word, whose write the next one overwrites.
        constexpr uint64_t kTop = uint64_t{1} << 63;
        sorted[k] = at + static_cast<uint32_t>(std::countr_zero(word | kTop));
        k += static_cast<size_t>(word != 0);
        word &= word - 1;
        sorted[k] = at + static_cast<uint32_t>(std::countr_zero(word | kTop));
        k += static_cast<size_t>(word != 0);
        word &= word - 1;
        for (; word != 0; word &= word - 1) sorted[k++] = at + static_cast<uint32_t>(std::countr_zero(word));
    }
    outUserIds.assign(sorted, sorted + n);
    return true;
}

void Broadphase::SortAndCopy(uint32_t* ids, size_t n, uint32_t allBits, std::vector<uint32_t>& outUserIds) {
    if (n == 1) {
        outUserIds.assign(1, ids[0]);
        return;
    }
    if (wide_ && n <= kWideSortLimit && allBits < kSmallIdBound) {
        outUserIds.resize(n);
        SortIdsWide(ids, n, outUserIds.data());
        return;
    }
#if defined(__SSE2__)
    if (n <= kNetworkLimit && allBits < kSmallIdBound) {
        // In place: every value is in registers before the first write, and the buffer has the slack.
        if (n <= 8) {
            NetworkSort<2>(ids, n, ids);
        } else if (n <= 16) {
            NetworkSort<4>(ids, n, ids);
        } else {
            NetworkSort<8>(ids, n, ids);
        }
        outUserIds.assign(ids, ids + n);
        return;
    }
    if (n <= 2 * kNetworkLimit && allBits < kSmallIdBound) {
        NetworkSortTwoHalves(ids, n, outUserIds);
        return;
    }
#endif
    if (n >= kBitmapMinHits) {
        uint32_t lo = ids[0], hi = ids[0];
        for (size_t i = 1; i < n; ++i) {
            lo = std::min(lo, ids[i]);
            hi = std::max(hi, ids[i]);
        }
        if (BitmapSort(ids, n, lo, hi, outUserIds)) return;
    }
    if (n <= kRankSortLimit) {
        RankSortSmall(ids, n, outUserIds);
        return;
    }
    std::sort(ids, ids + n);
    outUserIds.assign(ids, ids + n);
}

}  // namespace engine
