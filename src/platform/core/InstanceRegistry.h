// The engine's one list of live instances per class, for the classes it walks every frame
// (renderers, lights, cameras, texts, particle systems, sound sources, virtual cameras) or looks
// up often (canvases, panel groups): searching the scene for them costs a type test per
// component of every object. A class lists an instance while it counts (constructed, or
// enabled) and unlists it when it stops.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

namespace engine {

template <class T>
class InstanceRegistry {
  public:
    static const std::vector<T*>& All() { return List(); }

    // In the order added, each instance once (when it starts to count: the engine enables a
    // component once before it disables it); removal keeps the others' order, which whatever
    // walks the list (and draws random numbers as it goes) relies on.
    static void Add(T* instance) { List().push_back(instance); }
    static void Remove(T* instance) {
        auto& list = List();
        if (auto it = std::find(list.begin(), list.end(), instance); it != list.end()) list.erase(it);
    }

    // For classes with thousands of instances, O(1) both ways and unordered: the instance's own
    // `Slot` field (-1 when unlisted) holds its place, and a removal moves the last one into it.
    template <int T::*Slot>
    static void AddIndexed(T* instance) {
        if (instance->*Slot >= 0) return;
        auto& list = List();
        instance->*Slot = static_cast<int>(list.size());
        list.push_back(instance);
    }
    template <int T::*Slot>
    static void RemoveIndexed(T* instance) {
        const int slot = instance->*Slot;
        if (slot < 0) return;
        auto& list = List();
        T* last = list.back();
        list[static_cast<size_t>(slot)] = last;
        last->*Slot = slot;
        list.pop_back();
        instance->*Slot = -1;
    }

    // For classes with thousands of instances that are walked in order: O(1) removal too, leaving a
    // hole that the next AllOrdered squeezes out, the others' order kept, so tearing down a scene costs
    // one pass instead of one search and shift per instance. `Slot` (-1 when unlisted) holds the place.
    // A walk of the list must not remove instances and then call AllOrdered again before it ends.
    template <int T::*Slot>
    static void AddOrdered(T* instance) {
        if (instance->*Slot >= 0) return;
        auto& list = List();
        instance->*Slot = static_cast<int>(list.size());
        list.push_back(instance);
    }
    template <int T::*Slot>
    static void RemoveOrdered(T* instance) {
        const int slot = instance->*Slot;
        if (slot < 0) return;
        List()[static_cast<size_t>(slot)] = nullptr;
        ++Holes();
        instance->*Slot = -1;
    }
    template <int T::*Slot>
    static const std::vector<T*>& AllOrdered() {
        auto& list = List();
        if (Holes() == 0) return list;
        size_t kept = 0;
        for (T* instance : list) {
            if (!instance) continue;
            instance->*Slot = static_cast<int>(kept);
            list[kept++] = instance;
        }
        list.resize(kept);
        Holes() = 0;
        return list;
    }

  private:
    // Never destroyed: instances owned by other statics are destroyed after it at exit.
    static std::vector<T*>& List() {
        static auto* list = new std::vector<T*>();
        return *list;
    }
    static size_t& Holes() {
        static size_t holes = 0;
        return holes;
    }
};

}  // namespace engine
