// Lifecycle and destruction bookkeeping of the live scene.
#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"

namespace engine {
namespace {

// Which per-frame calls a component's class overrides, read from its vtable through GCC's bound
// member-function extension; elsewhere every component is assumed to override all of them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
class LifecycleDefaults final : public Component {};

template <class... Args>
bool Overrides(Component* c, void (Component::*method)(Args...)) {
    using Fn = void (*)(Component*, Args...);
    static LifecycleDefaults defaults;
    return reinterpret_cast<Fn>(c->*method) !=
           reinterpret_cast<Fn>(static_cast<Component&>(defaults).*method);
}
#pragma GCC diagnostic pop
#else
template <class... Args>
bool Overrides(Component*, void (Component::*)(Args...)) {
    return true;
}
#endif

// Drops the emptied places of a pass list and renumbers the rest, keeping their order.
void CompactPass(std::vector<Component*>& list, int Component::*index) {
    size_t w = 0;
    for (Component* c : list) {
        if (!c) continue;
        c->*index = static_cast<int>(w);
        list[w++] = c;
    }
    list.resize(w);
}

}  // namespace

void World::ForgetInPasses(Component* c) {
    if (c->updateIndex_ >= 0) {
        UpdateSlot& slot = updateList_[static_cast<size_t>(c->updateIndex_)];
        if (slot.flags & kReady) readyDirty_ = true;
        slot = {nullptr, 0};
    }
    if (c->lateIndex_ >= 0) lateList_[static_cast<size_t>(c->lateIndex_)] = nullptr;
    if (c->pauseIndex_ >= 0) pauseList_[static_cast<size_t>(c->pauseIndex_)] = nullptr;
}

void World::SyncReady(Component* c) {
    if (c->updateIndex_ < 0) return;
    uint8_t& flags = updateList_[static_cast<size_t>(c->updateIndex_)].flags;
    const auto now = static_cast<uint8_t>((flags & ~kReady) | (c->live_ && c->started_ ? kReady : 0));
    if ((now ^ flags) & kReady) readyDirty_ = true;
    flags = now;
}

void World::RebuildReadyUpdates() {
    readyUpdates_.clear();
    readyComponents_.clear();
    for (size_t i = 0; i < updateList_.size(); ++i) {
        if (!(updateList_[i].flags & kReady)) continue;
        readyUpdates_.push_back(static_cast<uint32_t>(i));
        readyComponents_.push_back(updateList_[i].component);
    }
    readyDirty_ = false;
}

void World::RunUpdateSlots(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const UpdateSlot& slot = updateList_[i];
        if (slot.flags & kReady) slot.component->Update();
    }
}

void World::Register(GameObject* go, std::unique_ptr<GameObject> owned) {
    go->serial_ = nextSerial_++;
    go->ownerIndex_ = go->prototype_ ? prototypes_.size() : objects_.size();
    if (go->prototype_)
        prototypes_.push_back(std::move(owned));
    else
        objects_.push_back(std::move(owned));
}

void World::RegisterComponent(Component* c) {
    // Each pass lists only the classes that have its step: most components (transforms,
    // colliders, renderers) have none, and a level holds tens of thousands of them.
    if (c != c->gameObject_->transform_) {
        if (Overrides(c, &Component::Update)) {
            c->updateIndex_ = static_cast<int>(updateList_.size());
            updateList_.push_back({c, 0});
        }
        if (Overrides(c, &Component::LateUpdate)) {
            c->lateIndex_ = static_cast<int>(lateList_.size());
            lateList_.push_back(c);
        }
        if (Overrides(c, &Component::OnApplicationPause)) {
            c->pauseIndex_ = static_cast<int>(pauseList_.size());
            pauseList_.push_back(c);
        }
    }
    if (constructionDepth_ > 0) {
        deferred_.push_back(c);
        return;
    }
    GameObject* go = c->gameObject_;
    if (!go->activeInHierarchy()) return;  // created when its object first becomes active
    Ref<Component> alive(c);
    c->awoken_ = true;
    c->Awake();
    // Awake may have destroyed the component or its whole object.
    if (alive && c->enabled_ && !c->live_ && !c->destroyed_ && go->activeInHierarchy()) GoLive(c);
}

void World::EndConstruction() {
    if (--constructionDepth_ > 0) return;
    // The batch keeps its capacity from one Instantiate to the next: a gate makes thousands of
    // runners in one frame. An Instantiate inside an Awake below finds the spare taken and uses
    // a fresh vector.
    std::vector<Ref<Component>> batch = std::move(spareBatch_);
    batch.clear();
    batch.swap(deferred_);
    for (const Ref<Component>& ref : batch) {
        Component* c = ref.Get();
        if (!c || c->awoken_ || c->destroyed_ || !c->gameObject_->activeInHierarchy()) continue;
        c->awoken_ = true;
        c->Awake();
        if (ref.Get() && c->enabled_ && !c->live_ && c->gameObject_->activeInHierarchy()) GoLive(c);
    }
    batch.clear();
    if (spareBatch_.capacity() < batch.capacity()) spareBatch_ = std::move(batch);
}

void World::GoLive(Component* c) {
    c->live_ = true;
    SyncReady(c);
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        pendingStarts_.push_back(c);
    }
    c->OnEnable();
}

void World::GoDormant(Component* c) {
    c->live_ = false;
    SyncReady(c);
    c->OnDisable();
}

namespace {
// Callbacks may add, destroy or reorder components while a pass walks them, so passes walk a
// snapshot of handles.
std::vector<Ref<Component>> SnapshotComponents(const GameObject* go) {
    std::vector<Ref<Component>> list;
    list.reserve(go->components().size());
    for (const auto& c : go->components()) list.emplace_back(c.get());
    return list;
}
}  // namespace

void World::ActivateTree(GameObject* go) {
    Ref<GameObject> self(go);
    for (const Ref<Component>& ref : SnapshotComponents(go)) {
        Component* c = ref.Get();
        if (!c || c->destroyed_) continue;
        if (!c->awoken_) {
            if (constructionDepth_ > 0) {
                deferred_.push_back(c);
                continue;
            }
            c->awoken_ = true;
            c->Awake();
            if (!self || !go->activeInHierarchy()) return;
            if (!ref) continue;
        }
        if (c->enabled_ && !c->live_ && !c->destroyed_) GoLive(c);
        if (!self || !go->activeInHierarchy()) return;
    }
}

void World::DeactivateTree(GameObject* go) {
    Ref<GameObject> self(go);
    for (const Ref<Component>& ref : SnapshotComponents(go)) {
        Component* c = ref.Get();
        if (c && c->live_) GoDormant(c);
        if (!self || go->activeInHierarchy()) return;  // destroyed, or switched back on, by a callback
    }
}

void World::RunPendingStarts() {
    if (pendingStarts_.empty()) return;
    // Components created by a Start join the pass: they too start before their first Update.
    while (!pendingStarts_.empty()) {
        std::vector<std::pair<uint64_t, Ref<Component>>> batch;
        batch.reserve(pendingStarts_.size());
        for (const Ref<Component>& ref : pendingStarts_)
            if (Component* c = ref.Get()) batch.emplace_back(c->serial_, ref);
        pendingStarts_.clear();
        // Queued in go-live order; a component created during another's Awake goes live first
        // but was created later.
        std::stable_sort(batch.begin(), batch.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [serial, ref] : batch) {
            Component* c = ref.Get();
            if (!c || c->started_) continue;
            if (!c->live_) {
                // Disabled before its first frame: off the list, which it joins again when it
                // goes live, rather than carried (and sorted) every frame while it sleeps.
                c->startQueued_ = false;
                continue;
            }
            c->started_ = true;
            c->startQueued_ = false;
            SyncReady(c);
            c->Start();
        }
    }
}

void World::RunUpdate() {
    // Slots are only appended or cleared during the pass (compaction waits for its end), so
    // components created now wait for the next frame.
    ++passDepth_;
    if (passDepth_ > 1) {  // a pass run from inside one: the outer pass owns the ready list
        RunUpdateSlots(0, updateList_.size());
        --passDepth_;
        return;
    }
    if (readyDirty_) RebuildReadyUpdates();
    // Only rebuilt above, so the list stays put while the pass walks it; every component in it
    // is live until a change of readiness (a destruction among them) stops the walk.
    Component* const* const ready = readyComponents_.data();
    const size_t n = readyComponents_.size();
    constexpr size_t kAhead = 8;  // components are scattered on the heap: fetch a few calls early
    size_t k = 0;
    for (; k < n && !readyDirty_; ++k) {
        if (k + kAhead < n) {
            // The bookkeeping line the call reads, and the next, where a class's own fields begin.
            const char* ahead = reinterpret_cast<const char*>(ready[k + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + ObjectArena::kLine);
        }
        ready[k]->Update();
    }
    // A component switched on or off during the pass: the rest of it goes by each slot's flag,
    // so one switched on later in the list still runs this frame.
    // (A reset from inside the pass has emptied both lists: nothing is left to run.)
    if (readyDirty_) {
        const size_t next = k > 0 && k - 1 < readyUpdates_.size() ? readyUpdates_[k - 1] + 1 : 0;
        RunUpdateSlots(next, updateList_.size());
    }
    --passDepth_;
}

void World::RunLateUpdate() {
    ++passDepth_;
    const size_t n = lateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lateList_[i];
        if (c && c->live_ && c->started_) c->LateUpdate();
    }
    --passDepth_;
}

void World::BroadcastApplicationPause(bool paused) {
    ++passDepth_;
    const size_t n = pauseList_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = pauseList_[i];
        if (c && c->live_) c->OnApplicationPause(paused);
    }
    --passDepth_;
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
    for (size_t i = 0; i < componentDestroyQueue_.size(); ++i)
        DestroyNow(componentDestroyQueue_[i].target.Get());
    componentDestroyQueue_.clear();
    SceneManager::ProcessPendingLoad();
    if (needsCompact_ && passDepth_ == 0) Compact();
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
    // Members are marked first, so nothing a callback does can free one of them early; the
    // component lists may still grow, hence index loops.
    std::vector<GameObject*> tree;
    tree.push_back(root);
    for (size_t i = 0; i < tree.size(); ++i) {
        tree[i]->destroying_ = true;
        for (Transform* child : tree[i]->transform_->children_) tree.push_back(child->gameObject());
    }
    for (GameObject* go : tree)
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->live_) GoDormant(c);
        }
    for (GameObject* go : tree)
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            if (c->destroyed_) continue;
            c->destroyed_ = true;
            if (c->awoken_) c->OnDestroy();
        }
    RoutineScheduler::StopInactive();
    // The callbacks may have moved a member under a surviving parent, or hung new objects under a
    // member: unlink both, and destroy the newcomers once the tree is gone.
    std::vector<Ref<GameObject>> strays;
    for (GameObject* go : tree) {
        Transform* t = go->transform_;
        if (Transform* p = t->parent_; p && !p->gameObject()->destroying_) {
            for (Transform* a = p; a; a = a->parent_) a->collidersInSubtree_ -= t->collidersInSubtree_;
            p->RemoveChild(t);
            t->parent_ = nullptr;
        }
        for (Transform* kid : t->children_)
            if (!kid->gameObject()->destroying_) {
                kid->parent_ = nullptr;
                strays.emplace_back(kid->gameObject());
            }
    }
    // Children before parents, so no transform outlives the one it points at.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* go = *it;
        for (auto& c : go->components_) ForgetInPasses(c.get());
        go->transform_->children_.clear();
        go->transform_->parent_ = nullptr;
        objects_[go->ownerIndex_].reset();
    }
    needsCompact_ = true;
    for (const Ref<GameObject>& stray : strays) DestroyNow(stray.Get());
}

void World::DestroyNow(Component* c) {
    if (!c || c->destroyed_) return;
    GameObject* go = c->gameObject_;
    // Its object is being torn down and is walking its component list: the component goes with it.
    if (go->destroying_) return;
    if (c == go->transform_) {
        DestroyNow(go);  // an object without a transform is meaningless
        return;
    }
    if (c->live_) GoDormant(c);
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
    RoutineScheduler::StopAll(c);
    ForgetInPasses(c);
    auto& list = go->components_;
    auto found = std::find_if(list.begin(), list.end(),
                              [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    if (found != list.end()) list.erase(found);
    needsCompact_ = true;
}

void World::DestroyAll(bool includePersistent) {
    // Objects created by OnDestroy handlers while the scene goes belong to the old scene too:
    // repeat until none is left (bounded, against handlers that always create more).
    for (int pass = 0; pass < 16; ++pass) {
        std::vector<Ref<GameObject>> roots;
        for (const auto& go : objects_)
            if (go && !go->destroying_ && !go->transform_->parent_ &&
                (includePersistent || !go->dontDestroyOnLoad))
                roots.push_back(go.get());
        if (roots.empty()) break;
        for (const Ref<GameObject>& r : roots) DestroyNow(r.Get());
    }
    if (passDepth_ == 0)
        Compact();
    else
        needsCompact_ = true;
    ObjectArena::SortFreeBlocks();
    ObjectTable::SortFreeSlots();
}

void World::Compact() {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->ownerIndex_ = i;
    size_t w = 0;
    for (size_t r = 0; r < updateList_.size(); ++r) {
        Component* c = updateList_[r].component;
        if (!c) continue;
        c->updateIndex_ = static_cast<int>(w);
        updateList_[w++] = updateList_[r];
    }
    updateList_.resize(w);
    readyDirty_ = true;
    CompactPass(lateList_, &Component::lateIndex_);
    CompactPass(pauseList_, &Component::pauseIndex_);
    needsCompact_ = false;
}

size_t World::PendingStartCount() {
    return pendingStarts_.size();
}

size_t World::ObjectCount() {
    size_t n = 0;
    for (const auto& go : objects_)
        if (go && !go->destroying_) ++n;
    return n;
}

void World::AddInvoke(Component* owner, const std::string& name, double seconds, std::function<void()> fn) {
    invokes_.push_back({owner, name, Time::timeExact + std::max(0.0, seconds), Time::frameCount,
                        invokeOrder_++, std::move(fn)});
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
    readyUpdates_.clear();
    readyComponents_.clear();
    readyDirty_ = true;
    lateList_.clear();
    pauseList_.clear();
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
