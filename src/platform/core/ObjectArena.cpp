// Class slabs behind scene objects: aligned slabs that name their pool in a header, so a freed
// block goes back to its own class without the caller knowing which that was.
#include "platform/core/ObjectArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>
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

void SortFreeList(ObjectArena::Pool& pool, std::vector<ArenaFreeBlock*>& scratch) {
    scratch.clear();
    for (auto* b = static_cast<ArenaFreeBlock*>(pool.free); b; b = b->next) scratch.push_back(b);
    if (scratch.size() < 2) return;
    std::sort(scratch.begin(), scratch.end());
    for (size_t i = 0; i + 1 < scratch.size(); ++i) scratch[i]->next = scratch[i + 1];
    scratch.back()->next = nullptr;
    pool.free = scratch.front();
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
    for (int i = 0; i < 2; ++i) pair[i] = Pool{blockSize, nullptr, nullptr, nullptr};
    return pair;
}

void ObjectArena::SortFreeBlocks() {
    std::vector<ArenaFreeBlock*> scratch;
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
}

}  // namespace engine
