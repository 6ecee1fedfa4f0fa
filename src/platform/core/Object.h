// Base of everything the engine can destroy: scene objects and their components. Each live
// object owns a slot in one table so that weak handles can tell when it is gone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/core/ObjectArena.h"

namespace engine {

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Scene objects and components come from ObjectArena, so the parts a frame walks for a crowd
    // sit together in memory: `new (ObjectArena::PoolFor<T>()) T` gives T its own slabs, a plain
    // `new` shares slabs by size. Over-aligned classes use the general heap.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, ObjectArena::Pool& pool);
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void* block, ObjectArena::Pool& pool) noexcept;  // a constructor threw
    static void* operator new(std::size_t size, std::align_val_t align) {
        return ::operator new(size, align);
    }
    static void operator delete(void* block, std::size_t size, std::align_val_t align) noexcept {
        ::operator delete(block, size, align);
    }

    uint32_t handleIndex() const { return handleIndex_; }
    uint32_t handleGeneration() const { return handleGeneration_; }

  private:
    uint32_t handleIndex_ = 0;
    uint32_t handleGeneration_ = 0;
};

// Slot table behind Ref<T>. Generation 0 never names a live object, so a default Ref is null.
// The storage is plain and never freed: objects still alive when the process exits are destroyed
// by static destructors in an order nobody controls, and must still be able to unregister.
class ObjectTable {
  public:
    static Object* Lookup(uint32_t index, uint32_t generation) {
        const Range& r = ranges_[index >> kColdShift];
        const uint32_t i = index & kIndexMask;
        if (i >= r.count) return nullptr;
        const Slot& s = r.slots[i];
        return s.generation == generation ? s.object : nullptr;
    }
    // A hint that the handle is about to be looked up: its slot is fetched into the caches.
    static void Prefetch(uint32_t index) {
        const Range& r = ranges_[index >> kColdShift];
        const uint32_t i = index & kIndexMask;
        if (i < r.count) __builtin_prefetch(&r.slots[i]);
    }
    static size_t LiveCount() { return live_; }
    // Relinks the free slots in index order, for the same reason as ObjectArena::SortFreeBlocks:
    // a new scene's handles then lie side by side as its objects do.
    static void SortFreeSlots();

  private:
    friend class Object;
    struct Slot {
        Object* object;
        uint32_t generation;
        uint32_t nextFree;  // free-list link while the slot is empty
    };
    // Objects made in an ObjectArena::ColdScope take slots of their own, named by the top bit of
    // the index, so the slots that handles to a crowd's live parts read stay packed as well.
    // Zero-initialised static storage: valid before any constructor and after every destructor.
    struct Range {
        Slot* slots;  // slot 0 stays empty
        uint32_t count;
        uint32_t capacity;
        uint32_t freeHead;  // 0: no free slot
    };
    static constexpr uint32_t kColdShift = 31;
    static constexpr uint32_t kIndexMask = (1u << kColdShift) - 1;
    static void Register(Object* o, uint32_t& index, uint32_t& generation);
    static void Unregister(uint32_t index);

    static inline Range ranges_[2];
    static inline size_t live_ = 0;
};

}  // namespace engine
