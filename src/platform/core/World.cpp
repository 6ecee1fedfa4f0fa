// Lifecycle and destruction bookkeeping of the live scene.
#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace engine {

void World::Register(GameObject* go, std::unique_ptr<GameObject> owned) {
    go->serial_ = nextSerial_++;
    go->ownerIndex_ = go->prototype_ ? prototypes_.size() : objects_.size();
    if (go->prototype_)
        prototypes_.push_back(std::move(owned));
    else
        objects_.push_back(std::move(owned));
}

void World::RegisterComponent(Component* c) {
    c->updateIndex_ = static_cast<int>(updateList_.size());
    updateList_.push_back(c);
    if (constructionDepth_ > 0) {
        deferred_.push_back(c);
        return;
    }
    GameObject* go = c->gameObject_;
    if (!go->activeInHierarchy()) return;  // created when its object first becomes active
    c->awoken_ = true;
    c->Awake();
    if (c->enabled_ && !c->live_ && !c->destroyed_ && go->activeInHierarchy()) GoLive(c);
}

void World::EndConstruction() {
    if (--constructionDepth_ > 0) return;
    std::vector<Ref<Component>> batch;
    batch.swap(deferred_);
    for (const Ref<Component>& ref : batch) {
        Component* c = ref.Get();
        if (!c || c->awoken_ || c->destroyed_ || !c->gameObject_->activeInHierarchy()) continue;
        c->awoken_ = true;
        c->Awake();
        if (ref.Get() && c->enabled_ && !c->live_ && c->gameObject_->activeInHierarchy()) GoLive(c);
    }
}

void World::GoLive(Component* c) {
    c->live_ = true;
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStarts_.push_back(c);
    }
    c->OnEnable();
}

void World::GoDormant(Component* c) {
    c->live_ = false;
    c->OnDisable();
}

void World::ActivateTree(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c->awoken_) {
            if (constructionDepth_ > 0) {
                deferred_.push_back(c);
                continue;
            }
            c->awoken_ = true;
            c->Awake();
            if (!go->activeInHierarchy()) return;
        }
        if (c->enabled_ && !c->live_ && !c->destroyed_) GoLive(c);
        if (!go->activeInHierarchy()) return;
    }
}

void World::DeactivateTree(GameObject* go) {
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->live_) GoDormant(c);
    }
}

void World::RunPendingStarts() {
    std::vector<Ref<Component>> batch;
    batch.swap(pendingStarts_);
    for (const Ref<Component>& ref : batch) {
        Component* c = ref.Get();
        if (!c || c->started_) continue;
        if (!c->live_) {  // disabled before its first frame: starts when it goes live again
            pendingStarts_.push_back(ref);
            continue;
        }
        c->started_ = true;
        c->startQueued_ = false;
        c->Start();
    }
}

void World::RunUpdate() {
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c && c->live_ && c->started_) c->Update();
    }
}

void World::RunLateUpdate() {
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c && c->live_ && c->started_) c->LateUpdate();
    }
}

void World::BroadcastApplicationPause(bool paused) {
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList_[i];
        if (c && c->live_) c->OnApplicationPause(paused);
    }
}

void World::QueueDestroy(GameObject* go, double delaySeconds) {
    if (!go || go->prototype_ || go->destroying_) return;
    if (delaySeconds > 0.0) {
        delayedDestroys_.push_back({go, Time::timeExact + delaySeconds});
        return;
    }
    if (go->destroyQueued_) return;
    go->destroyQueued_ = true;
    destroyQueue_.push_back(go);
}

void World::QueueDestroy(Component* c) {
    if (!c || c->destroyed_) return;
    componentDestroyQueue_.push_back({c});
}

void World::RunEndOfFrame() {
    if (!delayedDestroys_.empty()) {
        std::vector<DelayedDestroy> keep;
        for (const DelayedDestroy& d : delayedDestroys_) {
            if (!d.target) continue;
            if (d.due <= Time::timeExact)
                QueueDestroy(d.target.Get(), 0.0);
            else
                keep.push_back(d);
        }
        delayedDestroys_.swap(keep);
    }
    for (size_t i = 0; i < destroyQueue_.size(); ++i) DestroyNow(destroyQueue_[i].Get());
    destroyQueue_.clear();
    for (size_t i = 0; i < componentDestroyQueue_.size(); ++i) DestroyNow(componentDestroyQueue_[i].target.Get());
    componentDestroyQueue_.clear();
    SceneManager::ProcessPendingLoad();
    if (needsCompact_) Compact();
}

void World::DestroyNow(GameObject* go) {
    if (!go || go->destroying_) return;
    if (go->prototype_) return;
    Transform* t = go->transform_;
    if (Transform* p = t->parent_) {
        // Detach without re-activation: a child of an inactive parent must not wake up to die.
        for (Transform* a = p; a; a = a->parent_) a->collidersInSubtree_ -= t->collidersInSubtree_;
        p->RemoveChild(t);
        t->parent_ = nullptr;
    }
    DestroyTree(go);
}

void World::DestroyTree(GameObject* root) {
    std::vector<GameObject*> tree;
    tree.push_back(root);
    for (size_t i = 0; i < tree.size(); ++i) {
        tree[i]->destroying_ = true;
        for (Transform* child : tree[i]->transform_->children_) tree.push_back(child->gameObject());
    }
    for (GameObject* go : tree)
        for (auto& c : go->components_)
            if (c->live_) GoDormant(c.get());
    for (GameObject* go : tree)
        for (auto& c : go->components_) {
            c->destroyed_ = true;
            if (c->awoken_) c->OnDestroy();
        }
    RoutineScheduler::StopInactive();
    // Children before parents, so no transform outlives the one it points at.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* go = *it;
        for (auto& c : go->components_)
            if (c->updateIndex_ >= 0) updateList_[static_cast<size_t>(c->updateIndex_)] = nullptr;
        go->transform_->children_.clear();
        go->transform_->parent_ = nullptr;
        objects_[go->ownerIndex_].reset();
    }
    needsCompact_ = true;
}

void World::DestroyNow(Component* c) {
    if (!c || c->destroyed_) return;
    GameObject* go = c->gameObject_;
    if (c == go->transform_) {
        DestroyNow(go);  // an object without a transform is meaningless
        return;
    }
    if (c->live_) GoDormant(c);
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
    RoutineScheduler::StopAll(c);
    if (c->updateIndex_ >= 0) updateList_[static_cast<size_t>(c->updateIndex_)] = nullptr;
    auto& list = go->components_;
    auto found = std::find_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    if (found != list.end()) list.erase(found);
    needsCompact_ = true;
}

void World::DestroyAll(bool includePersistent) {
    std::vector<Ref<GameObject>> roots;
    for (const auto& go : objects_)
        if (go && !go->destroying_ && !go->transform_->parent_ && (includePersistent || !go->dontDestroyOnLoad))
            roots.push_back(go.get());
    for (const Ref<GameObject>& r : roots) DestroyNow(r.Get());
    Compact();
}

void World::Compact() {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->ownerIndex_ = i;
    size_t w = 0;
    for (size_t r = 0; r < updateList_.size(); ++r) {
        Component* c = updateList_[r];
        if (!c) continue;
        c->updateIndex_ = static_cast<int>(w);
        updateList_[w++] = c;
    }
    updateList_.resize(w);
    needsCompact_ = false;
}

size_t World::ObjectCount() {
    size_t n = 0;
    for (const auto& go : objects_)
        if (go && !go->destroying_) ++n;
    return n;
}

void World::AddInvoke(Component* owner, const std::string& name, double seconds, std::function<void()> fn) {
    invokes_.push_back({owner, name, Time::timeExact + std::max(0.0, seconds), Time::frameCount, invokeOrder_++,
                        std::move(fn)});
}

void World::CancelInvokes(const Component* owner, const std::string* name) {
    for (InvokeEntry& e : invokes_)
        if (e.owner.Get() == owner && (!name || e.name == *name)) e.fn = nullptr;
}

bool World::HasInvoke(const Component* owner, const std::string& name) {
    for (const InvokeEntry& e : invokes_)
        if (e.fn && e.owner.Get() == owner && e.name == name) return true;
    return false;
}

void World::RunInvokes() {
    if (invokes_.empty()) return;
    std::vector<size_t> due;
    for (size_t i = 0; i < invokes_.size(); ++i) {
        const InvokeEntry& e = invokes_[i];
        if (e.fn && e.owner && e.due <= Time::timeExact && e.queuedFrame < Time::frameCount) due.push_back(i);
    }
    std::stable_sort(due.begin(), due.end(), [](size_t a, size_t b) {
        const InvokeEntry& x = invokes_[a];
        const InvokeEntry& y = invokes_[b];
        return x.due != y.due ? x.due < y.due : x.order < y.order;
    });
    for (size_t i : due) {
        // Re-read each time: an earlier call may have cancelled this one or destroyed its owner.
        if (!invokes_[i].fn || !invokes_[i].owner) continue;
        std::function<void()> fn = std::move(invokes_[i].fn);
        invokes_[i].fn = nullptr;
        fn();
    }
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                  [](const InvokeEntry& e) { return !e.fn || !e.owner; }),
                   invokes_.end());
}

void World::Reset() {
    DestroyAll(true);
    prototypes_.clear();
    objects_.clear();
    updateList_.clear();
    pendingStarts_.clear();
    deferred_.clear();
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    delayedDestroys_.clear();
    invokes_.clear();
    constructionDepth_ = 0;
    prototypeDepth_ = 0;
    needsCompact_ = false;
}

}  // namespace engine
