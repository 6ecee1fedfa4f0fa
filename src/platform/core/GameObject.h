// A scene object: a name, a layer, an active flag, one Transform and a list of components.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace engine {

class GameObject final : public Object {
  public:
    // Creates an object in the scene (or in the prototype store while a template is peeked).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    std::string name;

    // 0..31; physics is told of changes so layer masks stay exact.
    int layer() const { return layer_; }
    void SetLayer(int layer);
    static inline void (*onLayerChanged)(GameObject*) = nullptr;

    Transform* transform() const { return transform_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool isPrototype() const { return prototype_; }
    bool isDestroying() const { return destroying_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        // Each class in slabs of its own: see ObjectArena.
        std::unique_ptr<T> owned(new (ObjectArena::PoolFor<T>()) T(std::forward<A>(args)...));
        T* c = owned.get();
        Ref<Component> alive(static_cast<Component*>(c));
        Attach(std::move(owned));
        return alive ? c : nullptr;  // its Awake may have destroyed it, or its object
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    // The first of GetComponentsInChildren's order, found without walking or listing the rest.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (Transform* child : transform_->children())
            if (T* found = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    // Depth-first, this object first, children in order.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : transform_->children())
            child->gameObject()->GetComponentsInChildren(out, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    bool dontDestroyOnLoad = false;
    // False on the root of an overlay outside the game (connectivity, consent, developer log):
    // the scene's fingerprint leaves it and its children out, so a run hashes the same with it.
    bool inStateHash = true;

  private:
    friend class World;
    friend class Transform;
    friend class Component;
    GameObject() = default;
    void Attach(std::unique_ptr<Component> c);
    void RefreshActiveInHierarchy(bool parentActive);

    Transform* transform_ = nullptr;
    static constexpr size_t kComponentsReserved = 4;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool prototype_ = false;
    bool destroying_ = false;
    bool destroyQueued_ = false;
    uint64_t serial_ = 0;
    size_t ownerIndex_ = 0;
};

}  // namespace engine
