// Hierarchical hash grid behind Broadphase; see Broadphase.h for the placement rule that keeps it exact.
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

// Cell indices are clamped to +-2^26 so that index - 1 and the key offset never overflow; 2^26 is exactly
// representable, and beyond 2^24 every float is an integer, so truncation equals floor there.
constexpr float kCellLimit = 67108864.0f;
constexpr int64_t kKeyOffset = int64_t{1} << 27;
constexpr int kLevelStep = 1;  // each level's cells are twice as wide: proxies land near their own size
// 16 cells per brick, centred on x = 0 so a road around the origin is one brick wide.
constexpr int kBrickShift = 4;
constexpr int64_t kBrickOffset = 8;
constexpr int64_t kBrickKeyOffset = int64_t{1} << 26;
constexpr size_t kInitialTableSize = 64;

}  // namespace

Broadphase::Broadphase(float baseCellSize) {
    if (!(baseCellSize > 0.0f) || !std::isfinite(baseCellSize)) baseCellSize = 1.0f;
    int exponent = 0;
    std::frexp(baseCellSize, &exponent);  // baseCellSize = m * 2^exponent, m in [0.5, 1)
    const int baseExp = std::clamp(exponent - 1, -20, 20);
    for (int level = 0; level < kLevelCount; ++level) {
        // Power-of-two cell sizes make v * inv exact, so cell indices are monotone in v with no rounding.
        invCell_[level] = std::ldexp(1.0f, -(baseExp + level * kLevelStep));
    }
    table_.assign(kInitialTableSize, Slot{0, -1});
    tableShift_ = 64 - std::countr_zero(kInitialTableSize);
    hugeCell_.fill(-1);
}

namespace {

// Sorts small result sets by rank counting: every element's final index is the number of elements that
// must precede it. Branch-free, where a comparison sort would mispredict on almost every step for the
// random id order a grid walk produces. `scratch` holds n + 3 slots; ties keep their input order.
void RankSortSmall(uint32_t* ids, size_t n, uint32_t* scratch) {
#if defined(__SSE2__)
    // Bias to signed so SSE2's signed compare orders unsigned ids; pad to whole vectors with the maximum,
    // which never ranks below a real id and is never counted as an earlier equal (its index is past n).
    const size_t padded = (n + 3) & ~size_t{3};
    auto* keys = reinterpret_cast<int32_t*>(scratch);
    for (size_t i = 0; i < n; ++i) keys[i] = static_cast<int32_t>(ids[i] ^ 0x80000000u);
    for (size_t i = n; i < padded; ++i) keys[i] = std::numeric_limits<int32_t>::max();
    uint32_t ranked[64];
    for (size_t i = 0; i < n; ++i) {
        const __m128i v = _mm_set1_epi32(keys[i]);
        const __m128i index = _mm_set1_epi32(static_cast<int32_t>(i));
        __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
        __m128i acc = _mm_setzero_si128();
        for (size_t j = 0; j < padded; j += 4) {
            const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + j));
            const __m128i before = _mm_or_si128(_mm_cmpgt_epi32(v, k),
                                                _mm_and_si128(_mm_cmpeq_epi32(v, k), _mm_cmpgt_epi32(index, lane)));
            acc = _mm_sub_epi32(acc, before);
            lane = _mm_add_epi32(lane, _mm_set1_epi32(4));
        }
        acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(1, 0, 3, 2)));
        acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, _MM_SHUFFLE(2, 3, 0, 1)));
        ranked[_mm_cvtsi128_si32(acc)] = ids[i];
    }
    std::copy(ranked, ranked + n, ids);
#else
    (void)scratch;
    std::sort(ids, ids + n);
#endif
}

constexpr size_t kRankSortLimit = 64;

}  // namespace

int32_t Broadphase::CellIndex(float v, int level) const {
    float s = v * invCell_[level];
    if (!(s > -kCellLimit)) s = -kCellLimit;  // also catches NaN
    if (s > kCellLimit) s = kCellLimit;
    const auto i = static_cast<int32_t>(s);
    return i - (s < static_cast<float>(i) ? 1 : 0);
}

uint64_t Broadphase::Key(int layer, int level, int32_t cx, int32_t cz) {
    // x is bucketed into bricks of several cells: the road is narrow, so one lookup covers its whole
    // width at the finest levels instead of one lookup per cell.
    const int64_t brick = (int64_t{cx} + kBrickOffset) >> kBrickShift;
    return (static_cast<uint64_t>(layer) << 59) | (static_cast<uint64_t>(level) << 55) |
           (static_cast<uint64_t>(brick + kBrickKeyOffset) << 28) | static_cast<uint64_t>(cz + kKeyOffset);
}

Broadphase::Placement Broadphase::Place(const Aabb& box) const {
    for (int level = 0; level < kLevelCount; ++level) {
        const int32_t cx = CellIndex(box.min.x, level);
        if (CellIndex(box.max.x, level) - cx > 1) continue;
        const int32_t cz = CellIndex(box.min.z, level);
        if (CellIndex(box.max.z, level) - cz > 1) continue;
        return {static_cast<uint8_t>(level), cx, cz};
    }
    return {kHugeLevel, 0, 0};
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
    Attach(id, box.IsValid() ? Place(box) : Placement{kNoLevel, 0, 0});
    return id;
}

void Broadphase::Move(ProxyId id, const Aabb& box) {
    if (!Contains(id)) return;
    Proxy& p = proxies_[static_cast<size_t>(id)];
    p.box = box;
    const Placement where = box.IsValid() ? Place(box) : Placement{kNoLevel, 0, 0};
    if (where.level == p.level) {
        if (where.level == kNoLevel) return;
        // Still in the same cell: only the stored bounds change, the common case for a runner each frame.
        if (where.level == kHugeLevel || Key(p.layer, where.level, where.cx, where.cz) == cells_[p.cell].key) {
            SetLane(cells_[static_cast<size_t>(p.cell)].blocks[static_cast<size_t>(p.slot) >> 2], p.slot & 3, box,
                    p.userId, id);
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
    Attach(id, p.box.IsValid() ? Place(p.box) : Placement{kNoLevel, 0, 0});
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
    p.cell = -1;
    if (where.level == kNoLevel) return;
    int32_t cell;
    if (where.level == kHugeLevel) {
        if (hugeCell_[p.layer] < 0) {
            if (!freeCells_.empty()) {
                hugeCell_[p.layer] = freeCells_.back();
                freeCells_.pop_back();
            } else {
                hugeCell_[p.layer] = static_cast<int32_t>(cells_.size());
                cells_.emplace_back();
            }
        }
        cell = hugeCell_[p.layer];
    } else {
        cell = FindOrAddCell(Key(p.layer, where.level, where.cx, where.cz));
    }
    Cell& c = cells_[static_cast<size_t>(cell)];
    if ((c.count & 3u) == 0) {
        c.blocks.emplace_back();
        for (int lane = 0; lane < 4; ++lane) ClearLane(c.blocks.back(), lane);
    }
    const uint32_t slot = c.count++;
    SetLane(c.blocks[slot >> 2], static_cast<int>(slot & 3u), p.box, p.userId, id);
    p.cell = cell;
    p.slot = static_cast<int32_t>(slot);
    ++levelCount_[p.layer][p.level];
    ++layerCount_[p.layer];
}

void Broadphase::Detach(ProxyId id) {
    Proxy& p = proxies_[static_cast<size_t>(id)];
    if (p.cell < 0) return;
    Cell& cell = cells_[static_cast<size_t>(p.cell)];
    // Swap-remove: the last lane fills the hole so lanes stay packed.
    const uint32_t last = cell.count - 1;
    Block& lastBlock = cell.blocks[last >> 2];
    const int lastLane = static_cast<int>(last & 3u);
    if (static_cast<uint32_t>(p.slot) != last) {
        const ProxyId moved = lastBlock.proxy[lastLane];
        const Aabb movedBox{{lastBlock.minX[lastLane], lastBlock.minY[lastLane], lastBlock.minZ[lastLane]},
                            {lastBlock.maxX[lastLane], lastBlock.maxY[lastLane], lastBlock.maxZ[lastLane]}};
        SetLane(cell.blocks[static_cast<size_t>(p.slot) >> 2], p.slot & 3, movedBox, lastBlock.userId[lastLane], moved);
        proxies_[static_cast<size_t>(moved)].slot = p.slot;
    }
    ClearLane(lastBlock, lastLane);
    cell.count = last;
    if (lastLane == 0) cell.blocks.pop_back();
    if (cell.count == 0 && p.level < kLevelCount) {
        EraseCell(cell.key);
        freeCells_.push_back(p.cell);
    }
    --levelCount_[p.layer][p.level];
    --layerCount_[p.layer];
    p.cell = -1;
    p.slot = -1;
}

int32_t Broadphase::FindCell(uint64_t key) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = (key * 0x9E3779B97F4A7C15ull) >> tableShift_;; i = (i + 1) & mask) {
        const Slot& s = table_[i];
        if (s.cell < 0) return -1;
        if (s.key == key) return s.cell;
    }
}

int32_t Broadphase::FindOrAddCell(uint64_t key) {
    if (const int32_t found = FindCell(key); found >= 0) return found;
    if ((tableUsed_ + 1) * 2 > table_.size()) GrowTable();
    int32_t cell;
    if (!freeCells_.empty()) {
        cell = freeCells_.back();
        freeCells_.pop_back();
    } else {
        cell = static_cast<int32_t>(cells_.size());
        cells_.emplace_back();
    }
    cells_[static_cast<size_t>(cell)].key = key;
    const size_t mask = table_.size() - 1;
    size_t i = (key * 0x9E3779B97F4A7C15ull) >> tableShift_;
    while (table_[i].cell >= 0) i = (i + 1) & mask;
    table_[i] = Slot{key, cell};
    ++tableUsed_;
    return cell;
}

void Broadphase::EraseCell(uint64_t key) {
    const size_t mask = table_.size() - 1;
    size_t i = (key * 0x9E3779B97F4A7C15ull) >> tableShift_;
    while (table_[i].key != key || table_[i].cell < 0) i = (i + 1) & mask;
    // Backward-shift deletion keeps probe chains intact without tombstones, so churn never degrades lookups.
    for (size_t j = (i + 1) & mask; table_[j].cell >= 0; j = (j + 1) & mask) {
        const size_t home = (table_[j].key * 0x9E3779B97F4A7C15ull) >> tableShift_;
        // Entry j may fill hole i only if its home is not cyclically within (i, j].
        const bool homeInRange = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
        if (!homeInRange) {
            table_[i] = table_[j];
            i = j;
        }
    }
    table_[i].cell = -1;
    --tableUsed_;
}

void Broadphase::GrowTable() {
    std::vector<Slot> old(table_.size() * 2, Slot{0, -1});
    old.swap(table_);
    tableShift_ -= 1;
    const size_t mask = table_.size() - 1;
    for (const Slot& s : old) {
        if (s.cell < 0) continue;
        size_t i = (s.key * 0x9E3779B97F4A7C15ull) >> tableShift_;
        while (table_[i].cell >= 0) i = (i + 1) & mask;
        table_[i] = s;
    }
}

void Broadphase::Query(const Aabb& box, uint32_t layerMask, std::vector<uint32_t>& outUserIds) {
    outUserIds.clear();
    if (!box.IsValid()) return;
    // Branch-free filter: write every candidate, advance only on a hit. Hits gather in hits_, which never
    // shrinks, so the writes need no per-query clearing; the caller's vector then gets a plain copy.
    size_t count = 0;
#if defined(__SSE2__)
    const __m128 qMinZ = _mm_set1_ps(box.min.z), qMaxZ = _mm_set1_ps(box.max.z);
    const __m128 qMinX = _mm_set1_ps(box.min.x), qMaxX = _mm_set1_ps(box.max.x);
    const __m128 qMinY = _mm_set1_ps(box.min.y), qMaxY = _mm_set1_ps(box.max.y);
#endif
    const auto testAll = [&](const Cell& cell) {
        const size_t blockCount = cell.blocks.size();
        if (hits_.size() < count + 4 * blockCount) hits_.resize(std::max(2 * hits_.size(), count + 4 * blockCount));
        uint32_t* out = hits_.data();
        for (const Block& b : cell.blocks) {
#if defined(__SSE2__)
            __m128 m = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b.minZ), qMaxZ), _mm_cmpge_ps(_mm_load_ps(b.maxZ), qMinZ));
            m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b.minX), qMaxX),
                                         _mm_cmpge_ps(_mm_load_ps(b.maxX), qMinX)));
            m = _mm_and_ps(m, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(b.minY), qMaxY),
                                         _mm_cmpge_ps(_mm_load_ps(b.maxY), qMinY)));
            const unsigned bits = static_cast<unsigned>(_mm_movemask_ps(m));
            if (bits == 0) continue;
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
    std::array<uint32_t, kLayerCount> scanLevels{};
    bool scan = false;
    for (uint32_t mask = layerMask; mask != 0; mask &= mask - 1) {
        const int layer = std::countr_zero(mask);
        if (layerCount_[layer] == 0) continue;
        for (int level = 0; level < kLevelCount; ++level) {
            if (levelCount_[layer][level] == 0) continue;
            // One extra cell on the min side: a proxy's min corner may lie one cell before the query.
            const int32_t x0 = CellIndex(box.min.x, level) - 1, x1 = CellIndex(box.max.x, level);
            const int32_t z0 = CellIndex(box.min.z, level) - 1, z1 = CellIndex(box.max.z, level);
            const int64_t cellCount =
                (((int64_t{x1} + kBrickOffset) >> kBrickShift) - ((int64_t{x0} + kBrickOffset) >> kBrickShift) + 1) *
                int64_t{z1 - z0 + 1};
            // A query wider than the scene would probe more empty cells than there are proxies.
            if (cellCount > static_cast<int64_t>(proxies_.size())) {
                scanLevels[layer] |= 1u << level;
                scan = true;
                continue;
            }
            const int32_t b0 = static_cast<int32_t>((int64_t{x0} + kBrickOffset) >> kBrickShift);
            const int32_t b1 = static_cast<int32_t>((int64_t{x1} + kBrickOffset) >> kBrickShift);
            for (int32_t cz = z0; cz <= z1; ++cz) {
                for (int32_t b = b0; b <= b1; ++b) {
                    const int32_t cell = FindCell(Key(layer, level, b << kBrickShift, cz));
                    if (cell >= 0) testAll(cells_[static_cast<size_t>(cell)]);
                }
            }
        }
        if (hugeCell_[layer] >= 0) {
            testAll(cells_[static_cast<size_t>(hugeCell_[layer])]);
        }
    }
    if (scan) {
        for (const Proxy& p : proxies_) {
            if (p.live && p.level < kLevelCount && ((scanLevels[p.layer] >> p.level) & 1u) && p.box.Overlaps(box)) {
                if (hits_.size() == count) hits_.resize(std::max<size_t>(2 * count, 64));
                hits_[count++] = p.userId;
            }
        }
    }
    if (count <= kRankSortLimit) {
        uint32_t scratch[kRankSortLimit + 3];
        RankSortSmall(hits_.data(), count, scratch);
    } else {
        std::sort(hits_.begin(), hits_.begin() + static_cast<std::ptrdiff_t>(count));
    }
    outUserIds.assign(hits_.begin(), hits_.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace engine
