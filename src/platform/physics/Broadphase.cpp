// Bucketed z index behind Broadphase; see Broadphase.h for the placement rule that keeps it exact.
#include "platform/physics/Broadphase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
namespace {

// Bucket indices are clamped to +-2^26 so that index arithmetic never overflows; 2^26 is exactly
// representable, and beyond 2^24 every float is an integer, so truncation equals floor there. Proxies on a
// clamped index are far outside any playable range and go to the overflow list.
constexpr float kBucketLimit = 67108864.0f;
constexpr int32_t kBucketLimitIndex = 67108864;
constexpr int kLevelStep = 2;  // each level's buckets are four times as long
// A level's bucket window never grows past this, so a stray far-away proxy cannot make it huge.
constexpr int64_t kMaxWindow = int64_t{1} << 16;
constexpr int32_t kInitialWindow = 64;

// Sorts small result sets by rank counting: every element's final index is the number of elements that
// must precede it. Branch-free, where a comparison sort would mispredict on almost every step for the
// random id order a bucket walk produces. n is at most 128.
void RankSortSmall(uint32_t* ids, size_t n) {
    if (n < 2) return;
#if defined(__SSE2__)
    alignas(16) int32_t keys[128 + 3];
    uint32_t ranked[128];
    const size_t padded = (n + 3) & ~size_t{3};
    uint32_t all = 0;
    for (size_t i = 0; i < n; ++i) all |= ids[i];
    // Pad to whole vectors with the maximum, which never ranks below a real key.
    for (size_t i = n; i < padded; ++i) keys[i] = std::numeric_limits<int32_t>::max();
    if (all < (1u << 24)) {
        // Small ids (the usual case): append the index so every key is distinct and one compare per
        // lane decides the order, ties included.
        for (size_t i = 0; i < n; ++i) keys[i] = static_cast<int32_t>((ids[i] << 7) | static_cast<uint32_t>(i));
        for (size_t i = 0; i < n; ++i) {
            const __m128i v = _mm_set1_epi32(keys[i]);
            __m128i acc = _mm_setzero_si128();
            for (size_t j = 0; j < padded; j += 4) {
                acc = _mm_sub_epi32(acc, _mm_cmpgt_epi32(v, _mm_load_si128(reinterpret_cast<const __m128i*>(keys + j))));
            }
            acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
            acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
            ranked[_mm_cvtsi128_si32(acc)] = ids[i];
        }
    } else {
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
            ranked[_mm_cvtsi128_si32(acc)] = ids[i];
        }
    }
    std::copy(ranked, ranked + n, ids);
#else
    std::sort(ids, ids + n);
#endif
}

constexpr size_t kRankSortLimit = 128;

}  // namespace

Broadphase::Bucket::Bucket() : maxZ(-std::numeric_limits<float>::infinity()) {}

Broadphase::Broadphase(float baseCellSize) {
    if (!(baseCellSize > 0.0f) || !std::isfinite(baseCellSize)) baseCellSize = 1.0f;
    int exponent = 0;
    std::frexp(baseCellSize, &exponent);  // baseCellSize = m * 2^exponent, m in [0.5, 1)
    const int baseExp = std::clamp(exponent - 1, -20, 20);
    for (int level = 0; level < kLevelCount; ++level) {
        // Power-of-two bucket lengths: z * inv is monotone in z, so a query never misses a bucket.
        invCell_[level] = std::ldexp(1.0f, -(baseExp + level * kLevelStep));
    }
}

int32_t Broadphase::CellIndex(float z, int level) const {
    float s = z * invCell_[level];
    if (!(s > -kBucketLimit)) s = -kBucketLimit;  // also catches NaN
    if (s > kBucketLimit) s = kBucketLimit;
    const auto i = static_cast<int32_t>(s);
    return i - (s < static_cast<float>(i) ? 1 : 0);
}

Broadphase::Placement Broadphase::Place(int layer, const Aabb& box) {
    for (int level = 0; level < kLevelCount; ++level) {
        const int32_t cell = CellIndex(box.min.z, level);
        const int32_t span = CellIndex(box.max.z, level) - cell;
        if (span > kMaxSpan) continue;
        if (cell <= -kBucketLimitIndex || cell + span >= kBucketLimitIndex) break;
        Level& lv = layers_[static_cast<size_t>(layer)].levels[static_cast<size_t>(level)];
        const int64_t size = static_cast<int64_t>(lv.buckets.size());
        if (lv.buckets.empty()) {
            lv.buckets.resize(kInitialWindow);
            lv.base = cell - kInitialWindow / 2;
        } else if (cell < lv.base || cell >= lv.base + size) {
            if (lv.count == 0) {
                // Every bucket is empty, so the window can simply be re-centred.
                lv.base = static_cast<int32_t>(cell - size / 2);
            } else {
                const int64_t end = int64_t{lv.base} + size;
                const int64_t need = std::max<int64_t>(end, cell + 1) - std::min<int64_t>(lv.base, cell);
                if (need > kMaxWindow) break;
                // Grow by at least the current size so a proxy streaming along z costs amortised O(1).
                const int64_t newSize = std::min(kMaxWindow, std::max(need, 2 * size));
                if (cell < lv.base) {
                    const int64_t grow = newSize - size;
                    lv.buckets.insert(lv.buckets.begin(), static_cast<size_t>(grow), Bucket());
                    lv.base = static_cast<int32_t>(lv.base - grow);
                } else {
                    lv.buckets.resize(static_cast<size_t>(newSize));
                }
            }
        }
        return {static_cast<uint8_t>(level), static_cast<uint8_t>(span), cell};
    }
    return {kOverflowLevel, 0, 0};
}

Broadphase::Bucket& Broadphase::BucketOf(const Proxy& p) {
    Layer& layer = layers_[p.layer];
    if (p.level == kOverflowLevel) return layer.overflow;
    Level& lv = layer.levels[p.level];
    return lv.buckets[static_cast<size_t>(p.cell - lv.base)];
}

void Broadphase::SetLane(Block& b, int lane, const Aabb& box, uint32_t userId, ProxyId id) {
    b.minZ[lane] = box.min.z;
    b.maxZ[lane] = box.max.z;
    b.minX[lane] = box.min.x;
    b.maxX[lane] = box.max.x;
    b.minY[lane] = box.min.y;
    b.maxY[lane] = box.max.y;
    b.userId[lane] = userId;
    b.proxy[lane] = id;
}

void Broadphase::ClearLane(Block& b, int lane) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    b.minZ[lane] = b.maxZ[lane] = b.minX[lane] = b.maxX[lane] = b.minY[lane] = b.maxY[lane] = nan;
    b.userId[lane] = 0;
    b.proxy[lane] = kNullProxy;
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
    p.layer = static_cast<uint8_t>(layer);
    p.live = true;
    ++liveCount_;
    Attach(id, box.IsValid() ? Place(layer, box) : Placement{kNoLevel, 0, 0});
    return id;
}

void Broadphase::Move(ProxyId id, const Aabb& box) {
    if (!Contains(id)) return;
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p.box = box;
    const bool valid = box.IsValid();
    Placement where{kNoLevel, 0, 0};
    if (valid && p.level == 0) {
        // Small proxies sit on the finest level, where placement needs no search: if the min z stays in
        // its bucket and the span fits, nothing else can change (its bucket is inside the window).
        const int32_t cell = CellIndex(box.min.z, 0);
        const int32_t span = CellIndex(box.max.z, 0) - cell;
        if (cell == p.cell && span <= kMaxSpan && cell + span < kBucketLimitIndex) {
            where = {0, static_cast<uint8_t>(span), cell};
        } else {
            where = Place(p.layer, box);
        }
    } else if (valid) {
        where = Place(p.layer, box);
    }
    if (where.level == p.level) {
        if (where.level == kNoLevel) return;
        // Still in the same bucket: only the stored bounds change, the common case for a runner each frame.
        if (where.level == kOverflowLevel || where.cell == p.cell) {
            Bucket& b = BucketOf(p);
            Block& block = b.blocks[static_cast<size_t>(p.slot) >> 2];
            const int lane = p.slot & 3;
            block.minZ[lane] = box.min.z;
            block.maxZ[lane] = box.max.z;
            block.minX[lane] = box.min.x;
            block.maxX[lane] = box.max.x;
            block.minY[lane] = box.min.y;
            block.maxY[lane] = box.max.y;
            b.maxZ = std::max(b.maxZ, box.max.z);
            if (where.level != kOverflowLevel && where.span != p.span) {
                Level& lv = layers_[p.layer].levels[p.level];
                --lv.spanCount[p.span];
                ++lv.spanCount[where.span];
                p.span = where.span;
                lv.lookback = std::max<int32_t>(lv.lookback, p.span);
                while (lv.lookback > 0 && lv.spanCount[static_cast<size_t>(lv.lookback)] == 0) --lv.lookback;
            }
            return;
        }
    }
    Detach(id);
    Attach(id, where);
}

void Broadphase::SetLayer(ProxyId id, int layer) {
    if (!Contains(id)) return;
    if (layer < 0 || layer >= kLayerCount) throw std::out_of_range("Broadphase: layer must be 0..31");
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (p.layer == layer) return;
    Detach(id);
    p.layer = static_cast<uint8_t>(layer);
    Attach(id, p.box.IsValid() ? Place(layer, p.box) : Placement{kNoLevel, 0, 0});
}

void Broadphase::Remove(ProxyId id) {
    if (!Contains(id)) return;
    Detach(id);
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p.live = false;
    p.slot = freeProxy_;
    freeProxy_ = id;
    --liveCount_;
}

void Broadphase::Attach(ProxyId id, const Placement& where) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p.level = where.level;
    p.span = where.span;
    p.cell = where.cell;
    p.slot = -1;
    if (where.level == kNoLevel) return;
    Layer& layer = layers_[p.layer];
    if (where.level != kOverflowLevel) {
        Level& lv = layer.levels[where.level];
        ++lv.count;
        ++lv.spanCount[where.span];
        lv.lookback = std::max<int32_t>(lv.lookback, where.span);
        layer.levelMask |= 1u << where.level;
    }
    ++layer.count;
    Bucket& b = BucketOf(p);
    if ((b.count & 3u) == 0) {
        b.blocks.emplace_back();
        for (int lane = 0; lane < 4; ++lane) ClearLane(b.blocks.back(), lane);
    }
    const uint32_t slot = b.count++;
    SetLane(b.blocks[slot >> 2], static_cast<int>(slot & 3u), p.box, p.userId, id);
    b.maxZ = std::max(b.maxZ, p.box.max.z);
    p.slot = static_cast<int32_t>(slot);
}

void Broadphase::Detach(ProxyId id) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (p.level == kNoLevel) return;
    Bucket& b = BucketOf(p);
    // Swap-remove: the last lane fills the hole so lanes stay packed.
    const uint32_t last = b.count - 1;
    Block& lastBlock = b.blocks[last >> 2];
    const int lastLane = static_cast<int>(last & 3u);
    if (static_cast<uint32_t>(p.slot) != last) {
        const ProxyId moved = lastBlock.proxy[lastLane];
        SetLane(b.blocks[static_cast<size_t>(p.slot) >> 2], p.slot & 3, proxies_[static_cast<size_t>(moved)].box,
                lastBlock.userId[lastLane], moved);
        proxies_[static_cast<size_t>(moved)].slot = p.slot;
    }
    ClearLane(lastBlock, lastLane);
    b.count = last;
    if (lastLane == 0) b.blocks.pop_back();
    if (b.count == 0) b.maxZ = -std::numeric_limits<float>::infinity();
    Layer& layer = layers_[p.layer];
    --layer.count;
    if (p.level != kOverflowLevel) {
        Level& lv = layer.levels[p.level];
        --lv.count;
        --lv.spanCount[p.span];
        while (lv.lookback > 0 && lv.spanCount[static_cast<size_t>(lv.lookback)] == 0) --lv.lookback;
        if (lv.count == 0) layer.levelMask &= ~(1u << p.level);
    }
    p.level = kNoLevel;
    p.slot = -1;
}

void Broadphase::Gather(const Aabb& box, uint32_t layerMask) {
    hitCount_ = 0;
    if (!box.IsValid()) return;
    // Branch-free filter: write every candidate, advance only on a hit. hits_ never shrinks, so the writes
    // need no per-query clearing.
    size_t count = 0;
#if defined(__SSE2__)
    const __m128 qMinZ = _mm_set1_ps(box.min.z), qMaxZ = _mm_set1_ps(box.max.z);
    const __m128 qMinX = _mm_set1_ps(box.min.x), qMaxX = _mm_set1_ps(box.max.x);
    const __m128 qMinY = _mm_set1_ps(box.min.y), qMaxY = _mm_set1_ps(box.max.y);
#endif
    const auto testAll = [&](const Bucket& bucket) {
        const size_t blockCount = bucket.blocks.size();
        if (hits_.size() < count + 4 * blockCount) hits_.resize(std::max(2 * hits_.size(), count + 4 * blockCount));
        uint32_t* out = hits_.data();
        for (const Block& b : bucket.blocks) {
#if defined(__SSE2__)
            __m128 m = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b.minZ), qMaxZ), _mm_cmpge_ps(_mm_load_ps(b.maxZ), qMinZ));
            m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b.minX), qMaxX),
                                         _mm_cmpge_ps(_mm_load_ps(b.maxX), qMinX)));
            m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b.minY), qMaxY),
                                         _mm_cmpge_ps(_mm_load_ps(b.maxY), qMinY)));
            // No early skip on an empty mask: hits are too frequent for that branch to predict well.
            const unsigned bits = static_cast<unsigned>(_mm_movemask_ps(m));
            for (int lane = 0; lane < 4; ++lane) {
                out[count] = b.userId[lane];
                count += (bits >> lane) & 1u;
            }
#else
            for (int lane = 0; lane < 4; ++lane) {
                const bool hit = (b.minZ[lane] <= box.max.z) & (b.maxZ[lane] >= box.min.z) &
                                 (b.minX[lane] <= box.max.x) & (b.maxX[lane] >= box.min.x) &
                                 (b.minY[lane] <= box.max.y) & (b.maxY[lane] >= box.min.y);
                out[count] = b.userId[lane];
                count += hit;
            }
#endif
        }
    };
    for (uint32_t mask = layerMask; mask != 0; mask &= mask - 1) {
        const int layerIndex = std::countr_zero(mask);
        const Layer& layer = layers_[static_cast<size_t>(layerIndex)];
        if (layer.count == 0) continue;
        for (uint32_t levels = layer.levelMask; levels != 0; levels &= levels - 1) {
            const int level = std::countr_zero(levels);
            const Level& lv = layer.levels[static_cast<size_t>(level)];
            // A proxy overlapping the query starts at most `lookback` buckets before the query's first one.
            const int64_t first = std::max<int64_t>(int64_t{CellIndex(box.min.z, level)} - lv.lookback, lv.base);
            const int64_t last = std::min<int64_t>(CellIndex(box.max.z, level),
                                                   int64_t{lv.base} + static_cast<int64_t>(lv.buckets.size()) - 1);
            if (first > last) continue;
            // A query longer than the scene would walk more empty buckets than there are proxies.
            if (last - first >= static_cast<int64_t>(proxies_.size())) {
                for (const Proxy& p : proxies_) {
                    if (p.live && p.layer == layerIndex && p.level == level && p.box.Overlaps(box)) {
                        if (hits_.size() == count) hits_.resize(std::max<size_t>(2 * count, 64));
                        hits_[count++] = p.userId;
                    }
                }
                continue;
            }
            // Pick the buckets that reach the query branch-free, a chunk at a time, then test only those:
            // whether a bucket reaches is close to a coin flip for small queries, too random to branch on.
            // Empty buckets hold -inf, so the same compare drops them.
            const Bucket* bucket = lv.buckets.data() + (first - lv.base);
            const Bucket* const end = bucket + (last - first + 1);
            while (bucket != end) {
                const Bucket* picked[16];
                const Bucket* const chunkEnd = bucket + std::min<ptrdiff_t>(16, end - bucket);
                size_t n = 0;
                for (; bucket != chunkEnd; ++bucket) {
                    picked[n] = bucket;
                    n += bucket->maxZ >= box.min.z ? 1 : 0;
                }
                for (size_t i = 0; i < n; ++i) testAll(*picked[i]);
            }
        }
        if (layer.overflow.count != 0) testAll(layer.overflow);
    }
    hitCount_ = count;
}

std::span<const uint32_t> Broadphase::QueryUnordered(const Aabb& box, uint32_t layerMask) {
    Gather(box, layerMask);
    return {hits_.data(), hitCount_};
}

void Broadphase::Query(const Aabb& box, uint32_t layerMask, std::vector<uint32_t>& outUserIds) {
    Gather(box, layerMask);
    SortAndCopyHits(outUserIds);
}

void Broadphase::SortAndCopyHits(std::vector<uint32_t>& outUserIds) {
    if (hitCount_ <= kRankSortLimit) {
        RankSortSmall(hits_.data(), hitCount_);
    } else {
        std::sort(hits_.begin(), hits_.begin() + static_cast<std::ptrdiff_t>(hitCount_));
    }
    outUserIds.assign(hits_.begin(), hits_.begin() + static_cast<std::ptrdiff_t>(hitCount_));
}

}  // namespace engine
