// Every existing instance of a class, in construction order, for the few classes the engine
// looks up every frame (canvases, panel groups): searching the scene for them costs a type test
// per component of every object.
#pragma once
#include <algorithm>
#include <vector>

namespace engine {

template <class T>
class InstanceRegistry {
public:
    static const std::vector<T*>& All() { return List(); }
    static void Add(T* instance) { List().push_back(instance); }
    static void Remove(T* instance) {
        auto& list = List();
        if (auto it = std::find(list.begin(), list.end(), instance); it != list.end()) list.erase(it);
    }

private:
    // Never destroyed: instances owned by other statics are destroyed after it at exit.
    static std::vector<T*>& List() {
        static auto* list = new std::vector<T*>();
        return *list;
    }
};

}  // namespace engine
