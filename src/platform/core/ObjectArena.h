// Storage for scene objects and components. Each class has its own slabs, so a crowd's
// transforms, bodies, colliders and behaviours each lie side by side in creation order and a
// frame pass over them streams through memory instead of hopping between scattered heap blocks.
// Like the rest of the scene, it is used from the main thread only.
#pragma once
#include <cstddef>

namespace engine {

class ObjectArena {
  public:
    // Free blocks and the unused tail of the newest slab of one class. Plain data with no
    // destructor: objects still alive when the process exits may be freed after static teardown.
    struct Pool {
        size_t blockSize;
        void* free;  // most recently freed first: still warm in the caches
        char* next;
        char* end;
        // Set by Free: a list nothing was freed into since it was sorted is not walked again.
        bool freedSinceSort;
    };

    static constexpr size_t kGranule = 16;    // blocks keep the general heap's alignment
    static constexpr size_t kLargest = 2048;  // bigger objects are rare and go to the general heap
    static constexpr size_t kSlabBytes = size_t{64} << 10;

    static constexpr size_t kLine = 64;
    // Objects bigger than a cache line start on one, so the fields a pass reads together stay on
    // as few lines as their offsets allow.
    static constexpr size_t BlockSize(size_t size) {
        if (size > kLine) return (size + kLine - 1) / kLine * kLine;
        return size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule;
    }
    template <class T>
    static Pool& PoolFor() {
        static Pool* const pools = ClassPools(BlockSize(sizeof(T)));
        return pools[coldDepth_ > 0 ? 1 : 0];
    }
    // One shared pool per block size, for objects made without naming their class.
    static Pool& PoolForSize(size_t size);

    // While one is alive, new objects go to slabs of their own, apart from the others of their
    // class: for objects built with the rest but seldom touched (a runner's spare skins), so
    // the ones a frame reads stay packed together.
    class ColdScope {
      public:
        ColdScope() { ++coldDepth_; }
        ~ColdScope() { --coldDepth_; }
        ColdScope(const ColdScope&) = delete;
        ColdScope& operator=(const ColdScope&) = delete;
    };

    // A block of `size` bytes from `pool` (whose blocks must be at least that big), or from the
    // general heap when bigger than kLargest. Never returns null: throws std::bad_alloc.
    static void* Allocate(Pool& pool, size_t size);
    // `size` must be the size the block was allocated with; it finds its pool by itself.
    static void Free(void* block, size_t size) noexcept;

    static bool InColdScope() { return coldDepth_ > 0; }

    // Relinks every pool's free blocks in address order. Called when a scene has gone: its
    // blocks were freed in whatever order it was torn down, and the next scene's crowd should lie
    // in memory as a first scene's does, not scattered over the old one's holes.
    static void SortFreeBlocks();

    // Slabs are kept for reuse and never given back.
    static size_t SlabCount() { return slabCount_; }

  private:
    static void Refill(Pool& pool);
    // A class's pair of pools (normal and cold), kept where SortFreeBlocks finds them.
    static Pool* ClassPools(size_t blockSize);
    static inline size_t slabCount_ = 0;
    static inline int coldDepth_ = 0;
};

}  // namespace engine
