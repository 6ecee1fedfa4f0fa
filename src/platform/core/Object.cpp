// Slot bookkeeping for weak handles.
#include "platform/core/Object.h"

#include <cstdlib>

namespace engine {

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
