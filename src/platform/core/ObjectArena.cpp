// Class slabs behind scene objects: aligned slabs that name their pool in a header, so a freed
// block goes back to its own class without the caller knowing which that was.
#include "platform/core/ObjectArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct ArenaSlabHeader {
    ObjectArena::Pool* pool;
};
// Blocks start past the header, on a cache line.
constexpr size_t kArenaHeaderBytes = 64;
static_assert(sizeof(ArenaSlabHeader) <= kArenaHeaderBytes);

struct ArenaFreeBlock {
    ArenaFreeBlock* next;
};

// Zero-initialised plain storage: usable before any constructor and after every destructor.
ObjectArena::Pool gArenaSizePools[2][ObjectArena::kLargest / ObjectArena::kGranule];
constexpr size_t kMaxClassPools = 1024;
ObjectArena::Pool gArenaClassPools[kMaxClassPools][2];
size_t gArenaClassPoolCount = 0;

struct SortScratch {
    std::vector<ArenaFreeBlock*> blocks;
    std::vector<ArenaFreeBlock*> spare;
    std::vector<uint32_t> counts;
};

// Least significant digit first, on the block's offset from the lowest one in granules: linear
// in the list's length, where a comparison sort of a crowd's tens of thousands of blocks took
// milliseconds of the reload frame. Blocks of one pool lie in few chunks, so the span is small;
// a wider one falls back to a comparison sort.
void SortByAddress(SortScratch& s, uintptr_t lowest, uintptr_t highest) {
    constexpr int kDigitBits = 11;
    constexpr int kMaxPasses = 3;
    const uintptr_t span = (highest - lowest) / ObjectArena::kGranule;
    if (span >> (kDigitBits * kMaxPasses)) {
        std::sort(s.blocks.begin(), s.blocks.end());
        return;
    }
    constexpr size_t kDigits = size_t{1} << kDigitBits;
    s.spare.resize(s.blocks.size());
    s.counts.resize(kDigits);
    for (int shift = 0; (span >> shift) != 0; shift += kDigitBits) {
        auto digit = [&](const ArenaFreeBlock* b) {
            const uintptr_t key = (reinterpret_cast<uintptr_t>(b) - lowest) / ObjectArena::kGranule;
            return static_cast<size_t>((key >> shift) & (kDigits - 1));
        };
        std::fill(s.counts.begin(), s.counts.end(), 0u);
        for (const ArenaFreeBlock* b : s.blocks) ++s.counts[digit(b)];
        uint32_t start = 0;
        for (uint32_t& count : s.counts) start += std::exchange(count, start);
        for (ArenaFreeBlock* b : s.blocks) s.spare[s.counts[digit(b)]++] = b;
        s.blocks.swap(s.spare);
    }
}

void SortFreeList(ObjectArena::Pool& pool, SortScratch& s) {
    // Walking a list is a cache miss a block, and most pools (those of an earlier, bigger crowd)
    // are not touched by the scene that just went.
    if (!pool.freedSinceSort) return;
    pool.freedSinceSort = false;
    s.blocks.clear();
    bool ordered = true;
    uintptr_t lowest = UINTPTR_MAX, highest = 0, previous = 0;
    for (auto* b = static_cast<ArenaFreeBlock*>(pool.free); b; b = b->next) {
        const auto address = reinterpret_cast<uintptr_t>(b);
        ordered = ordered && address > previous;
        previous = address;
        lowest = std::min(lowest, address);
        highest = std::max(highest, address);
        s.blocks.push_back(b);
    }
    if (ordered) return;
    SortByAddress(s, lowest, highest);
    for (size_t i = 0; i + 1 < s.blocks.size(); ++i) s.blocks[i]->next = s.blocks[i + 1];
    s.blocks.back()->next = nullptr;
    pool.free = s.blocks.front();
}

// Slabs are cut from 2 MiB chunks that the kernel may back with one huge page each: a crowd's
// parts span megabytes, and with small pages a frame's walk over them misses the TLB on nearly
// every member.
void* NewSlab() {
    constexpr size_t kChunkBytes = size_t{2} << 20;
    static char* next = nullptr;
    static char* end = nullptr;
    if (next == end) {
        void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
        if (!chunk) return nullptr;
#if defined(MADV_HUGEPAGE)
        madvise(chunk, kChunkBytes, MADV_HUGEPAGE);  // a hint: without it, small pages serve as well
#endif
        next = static_cast<char*>(chunk);
        end = next + kChunkBytes;
    }
    void* slab = next;
    next += ObjectArena::kSlabBytes;
    return slab;
}

}  // namespace

ObjectArena::Pool& ObjectArena::PoolForSize(size_t size) {
    const size_t block = BlockSize(size > kLargest ? kLargest : size);
    Pool& pool = gArenaSizePools[coldDepth_ > 0 ? 1 : 0][block / kGranule - 1];
    pool.blockSize = block;
    return pool;
}

ObjectArena::Pool* ObjectArena::ClassPools(size_t blockSize) {
    // Past the table's end a class still gets pools, only ones never sorted.
    Pool* pair =
        gArenaClassPoolCount < kMaxClassPools ? gArenaClassPools[gArenaClassPoolCount++] : new Pool[2];
    for (int i = 0; i < 2; ++i) pair[i] = Pool{blockSize, nullptr, nullptr, nullptr, false};
    return pair;
}

void ObjectArena::SortFreeBlocks() {
    SortScratch scratch;
    for (size_t c = 0; c < gArenaClassPoolCount; ++c)
        for (Pool& pool : gArenaClassPools[c]) SortFreeList(pool, scratch);
    for (auto& set : gArenaSizePools)
        for (Pool& pool : set) SortFreeList(pool, scratch);
}

void ObjectArena::Refill(Pool& pool) {
    void* memory = NewSlab();
    if (!memory) throw std::bad_alloc();
    static_cast<ArenaSlabHeader*>(memory)->pool = &pool;
    char* first = static_cast<char*>(memory) + kArenaHeaderBytes;
    pool.next = first;
    pool.end = first + (kSlabBytes - kArenaHeaderBytes) / pool.blockSize * pool.blockSize;
    ++slabCount_;
}

void* ObjectArena::Allocate(Pool& pool, size_t size) {
    if (size > kLargest) return ::operator new(size);
    assert(size <= pool.blockSize && "a pool hands out blocks of its own size only");
    if (auto* block = static_cast<ArenaFreeBlock*>(pool.free)) {
        pool.free = block->next;
        return block;
    }
    if (pool.next == pool.end) Refill(pool);
    void* block = pool.next;
    pool.next += pool.blockSize;
    return block;
}

void ObjectArena::Free(void* block, size_t size) noexcept {
    if (!block) return;
    if (size > kLargest) {
        ::operator delete(block, size);
        return;
    }
    const auto slab = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlabBytes} - 1);
    Pool& pool = *reinterpret_cast<ArenaSlabHeader*>(slab)->pool;
    auto* freed = static_cast<ArenaFreeBlock*>(block);
    freed->next = static_cast<ArenaFreeBlock*>(pool.free);
    pool.free = freed;
    pool.freedSinceSort = true;
}

}  // namespace engine
