// Scene objects: creation, components and activation.
#include "platform/core/GameObject.h"

#include "platform/core/World.h"

namespace engine {

GameObject* GameObject::Create(std::string name, Transform* parent) {
    std::unique_ptr<GameObject> owned(new (ObjectArena::PoolFor<GameObject>()) GameObject());
    GameObject* go = owned.get();
    // Room for a transform and a few components: growing one by one cost a gate's crowd four
    // allocations an object.
    go->components_.reserve(kComponentsReserved);
    go->name = std::move(name);
    go->prototype_ = World::prototypeDepth_ > 0;
    World::Register(go, std::move(owned));
    std::unique_ptr<Transform> t(new (ObjectArena::PoolFor<Transform>()) Transform());
    go->transform_ = t.get();
    go->Attach(std::move(t));
    if (parent) go->transform_->SetParent(parent, false);
    return go;
}

GameObject::~GameObject() {
    // Components go first, newest first, while the transform they point at still exists.
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    raw->transform_ = transform_;
    raw->serial_ = World::nextSerial_++;
    components_.push_back(std::move(c));
    if (destroying_)
        raw->destroyed_ = true;  // added while its object is being torn down: no lifecycle at all
    else if (!prototype_)
        World::RegisterComponent(raw);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31 || layer == layer_) return;
    layer_ = layer;
    if (onLayerChanged) onLayerChanged(this);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_->parent();
    RefreshActiveInHierarchy(p ? p->gameObject()->activeInHierarchy_ : true);
    if (!active) RoutineScheduler::StopInactive();  // `this` may be gone by now; no member access
}

void GameObject::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Handles, not pointers: any callback below may destroy this object or one of its children.
    Ref<GameObject> self(this);
    if (!prototype_ && !destroying_) {
        if (now)
            World::ActivateTree(this);
        else
            World::DeactivateTree(this);
        if (!self) return;
    }
    std::vector<Ref<Transform>> kids(transform_->children().begin(), transform_->children().end());
    for (const Ref<Transform>& ref : kids) {
        Transform* child = ref.Get();
        if (child && child->parent() == transform_)
            child->gameObject()->RefreshActiveInHierarchy(activeInHierarchy_);
        if (!self) return;
    }
}

}  // namespace engine
