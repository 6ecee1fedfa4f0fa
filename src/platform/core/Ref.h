// Weak handle to an engine object: reads as null once the object is destroyed.
#pragma once
#include <cassert>
#include <cstddef>
#include <functional>

#include "platform/core/Object.h"

namespace engine {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            index_ = object->handleIndex();
            generation_ = object->handleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return static_cast<T*>(ObjectTable::Lookup(index_, generation_)); }
    // For a walk over many handles: fetches what a Get of this one will read.
    void Prefetch() const { ObjectTable::Prefetch(index_); }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing a destroyed or null Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool IsNull() const { return Get() == nullptr; }

    // Identity, not liveness: two handles to the same (possibly dead) object compare equal.
    bool operator==(const Ref& o) const { return index_ == o.index_ && generation_ == o.generation_; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

    uint64_t Key() const { return (uint64_t(index_) << 32) | generation_; }

  private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
