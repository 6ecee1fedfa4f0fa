// Slot bookkeeping for weak handles, and where objects are allocated.
#include "platform/core/Object.h"

#include <cstdlib>

namespace engine {

// Under AddressSanitizer every object keeps its own heap block, so a use after destruction is
// still reported; the arena's bookkeeping has tests of its own.
#if defined(__SANITIZE_ADDRESS__)
void* Object::operator new(std::size_t size) {
    return ::operator new(size);
}
void* Object::operator new(std::size_t size, ObjectArena::Pool&) {
    return ::operator new(size);
}
void Object::operator delete(void* block, std::size_t size) noexcept {
    ::operator delete(block, size);
}
void Object::operator delete(void* block, ObjectArena::Pool&) noexcept {
    ::operator delete(block);
}
#else
void* Object::operator new(std::size_t size) {
    return ObjectArena::Allocate(ObjectArena::PoolForSize(size), size);
}
void* Object::operator new(std::size_t size, ObjectArena::Pool& pool) {
    return ObjectArena::Allocate(pool, size);
}
void Object::operator delete(void* block, std::size_t size) noexcept {
    ObjectArena::Free(block, size);
}
void Object::operator delete(void* block, ObjectArena::Pool& pool) noexcept {
    // Only reached when a constructor throws. A class too big for slabs got a heap block.
    if (pool.blockSize > ObjectArena::kLargest)
        ::operator delete(block);
    else
        ObjectArena::Free(block, pool.blockSize);
}
#endif

Object::Object() {
    ObjectTable::Register(this, handleIndex_, handleGeneration_);
}

Object::~Object() {
    ObjectTable::Unregister(handleIndex_);
}

void ObjectTable::Register(Object* o, uint32_t& index, uint32_t& generation) {
    const uint32_t cold = ObjectArena::InColdScope() ? 1u : 0u;
    Range& r = ranges_[cold];
    uint32_t i;
    if (r.freeHead != 0) {
        i = r.freeHead;
        r.freeHead = r.slots[i].nextFree;
    } else {
        if (r.count + 1 >= r.capacity) {
            uint32_t grown = r.capacity == 0 ? 1024 : r.capacity * 2;
            if (grown > kIndexMask) std::abort();
            auto* bigger = static_cast<Slot*>(std::realloc(r.slots, sizeof(Slot) * grown));
            if (!bigger) std::abort();
            r.slots = bigger;
            r.capacity = grown;
        }
        if (r.count == 0) r.slots[r.count++] = Slot{nullptr, 1, 0};  // slot 0 stays empty
        i = r.count++;
        r.slots[i] = Slot{nullptr, 1, 0};
    }
    r.slots[i].object = o;
    generation = r.slots[i].generation;
    index = i | (cold << kColdShift);
    ++live_;
}

void ObjectTable::SortFreeSlots() {
    for (Range& r : ranges_) {
        uint32_t* link = &r.freeHead;
        for (uint32_t i = 1; i < r.count; ++i) {
            if (r.slots[i].object) continue;
            *link = i;
            link = &r.slots[i].nextFree;
        }
        *link = 0;
    }
}

void ObjectTable::Unregister(uint32_t index) {
    Range& r = ranges_[index >> kColdShift];
    const uint32_t i = index & kIndexMask;
    Slot& s = r.slots[i];
    s.object = nullptr;
    // Skip 0 on wrap so a stale handle can never match a reused slot by accident of overflow.
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = r.freeHead;
    r.freeHead = i;
    --live_;
}

}  // namespace engine
