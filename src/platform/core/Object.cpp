// Slot bookkeeping for weak handles.
#include "platform/core/Object.h"

namespace engine {

std::vector<ObjectTable::Slot> ObjectTable::slots_(1);
std::vector<uint32_t> ObjectTable::free_;
size_t ObjectTable::live_ = 0;

Object::Object() { ObjectTable::Register(this, handleIndex_, handleGeneration_); }

Object::~Object() { ObjectTable::Unregister(handleIndex_); }

void ObjectTable::Register(Object* o, uint32_t& index, uint32_t& generation) {
    if (free_.empty()) {
        slots_.push_back(Slot{});
        index = static_cast<uint32_t>(slots_.size() - 1);
    } else {
        index = free_.back();
        free_.pop_back();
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
    free_.push_back(index);
    --live_;
}

}  // namespace engine
