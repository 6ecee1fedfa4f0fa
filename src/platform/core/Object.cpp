// Slot bookkeeping for weak handles, and where objects are allocated.
#include "platform/core/Object.h"

#include <cstdlib>

namespace engine {

// Under AddressSanitizer every object keeps its own heap block, so a use after destruction is
// still reported; the arena's bookkeeping has tests of its own.
#if defined(__SANITIZE_ADDRESS__)
void* Object::operator new(std::size_t size) { return ::operator new(size); }
void* Object::operator new(std::size_t size, ObjectArena::Pool&) { return ::operator new(size); }
void Object::operator delete(void* block, std::size_t size) noexcept { ::operator delete(block, size); }
void Object::operator delete(void* block, ObjectArena::Pool&) noexcept { ::operator delete(block); }
#else
void* Object::operator new(std::size_t size) { return ObjectArena::Allocate(ObjectArena::PoolForSize(size), size); }
void* Object::operator new(std::size_t size, ObjectArena::Pool& pool) { return ObjectArena::Allocate(pool, size); }
void Object::operator delete(void* block, std::size_t size) noexcept { ObjectArena::Free(block, size); }
void Object::operator delete(void* block, ObjectArena::Pool& pool) noexcept {
    // Only reached when a constructor throws. A class too big for slabs got a heap block.
    if (pool.blockSize > ObjectArena::kLargest)
        ::operator delete(block);
    else
        ObjectArena::Free(block, pool.blockSize);
}
#endif

Object::Object() { ObjectTable::Register(this, handleIndex_, handleGeneration_); }

Object::~Object() { ObjectTable::Unregister(handleIndex_); }

void ObjectTable::Register(Object* o, uint32_t& index, uint32_t& generation) {
    if (freeHead_ != 0) {
        index = freeHead_;
        freeHead_ = slots_[index].nextFree;
    } else {
        if (count_ + 1 >= capacity_) {
            uint32_t grown = capacity_ == 0 ? 1024 : capacity_ * 2;
            auto* bigger = static_cast<Slot*>(std::realloc(slots_, sizeof(Slot) * grown));
            if (!bigger) std::abort();
            slots_ = bigger;
            capacity_ = grown;
        }
        if (count_ == 0) slots_[count_++] = Slot{nullptr, 1, 0};  // slot 0 stays empty
        index = count_++;
        slots_[index] = Slot{nullptr, 1, 0};
    }
    slots_[index].object = o;
    generation = slots_[index].generation;
    ++live_;
}

void ObjectTable::Unregister(uint32_t index) {
    Slot& s = slots_[index];
    s.object = nullptr;
    // Skip 0 on wrap so a stale handle can never match a reused slot by accident of overflow.
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = freeHead_;
    freeHead_ = index;
    --live_;
}

}  // namespace engine
