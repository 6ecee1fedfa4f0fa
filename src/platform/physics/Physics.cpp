// Physics state: the broadphase of registered colliders, kept in step with moved transforms
// lazily (at each step, and before a query of a layer that may be waiting), and the body step
// that integrates velocity and gravity.
#include "platform/physics/Physics.h"

#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Broadphase.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace engine {
namespace {

struct PhysicsState {
    Broadphase broadphase{1.0f};
    std::unordered_map<uint32_t, Collider*> byId;  // lookups only, never iterated
    // Moved subtrees waiting for Sync. Plain pointers, so queueing reads nothing of the
    // transform; one destroyed while queued clears its own entry (see OnQueuedTransformGone).
    std::vector<Transform*> moved;
    // Layers whose bounds may wait on the queue: a query of none of them need not sync first.
    uint32_t pendingLayers = 0;
    std::vector<uint32_t> ids;
    std::vector<Collider*> results;
    // Each body with its transform, which never changes: the step reads no more of a body than
    // its own fields.
    struct Body {
        Rigidbody* body;
        Transform* transform;
    };
    std::vector<Body> bodies;
    // Objects still alive at exit may be moved or destroyed after this state: with the queue
    // gone, there is nothing to put them on or take them off.
    ~PhysicsState() {
        Transform::onSubtreeMoved = nullptr;
        Transform::onQueuedTransformGone = nullptr;
    }
};

PhysicsState& State() {
    static PhysicsState s;
    return s;
}

template <class Fn>
void ForEachRegisteredCollider(GameObject* go, Fn&& fn) {
    for (const auto& comp : go->components()) {
        Component* c = comp.get();
        if (!c->isCollider()) continue;
        auto* col = static_cast<Collider*>(c);
        if (col->isRegistered()) fn(col);
    }
}

// Off the queue of moved subtrees: its subtree is synced now, or by an ancestor's walk.
void Unqueue(PhysicsState& s, Transform* t) {
    const int i = t->movedIndex();
    if (i < 0) return;
    s.moved[static_cast<size_t>(i)] = nullptr;
    t->SetMovedIndex(-1);
}

// Each level composes its frame once for the level below, so a crowd's bounds cost one
// composition per runner rather than a parent-chain walk per runner.
void SyncSubtree(PhysicsState& s, Transform* t, const WorldFrame& parentFrame) {
    Unqueue(s, t);
    int left = t->collidersInSubtree();
    if (left <= 0) return;
    // The object's own colliders come from the list physics keeps on its transform, so a crowd
    // member's object and its other components are never read here.
    for (Collider* c = t->ownColliders(); c; c = c->nextOnObject()) {
        s.broadphase.Move(c->proxyId(), c->BoundsUnder(parentFrame));
        --left;
    }
    // Children after the last one holding colliders are not visited; a crowd member with
    // colliders only on itself does not even read its list of children.
    if (left <= 0) return;
    const WorldFrame frame = parentFrame.Then(t->localPosition(), t->localRotation(), t->localScale());
    const std::vector<Transform*>& children = t->children();
    const size_t n = children.size();
    for (size_t i = 0; i < n && left > 0; ++i) {
        // A crowd does not fit the caches: fetch a few members ahead, each step one link
        // further along the chain the walk reads (transform, its collider, its proxy).
        // The transform's fields the walk reads share one line, past its component header;
        // a collider's are on both of its first two lines.
        if (i + 8 < n) __builtin_prefetch(&children[i + 8]->localPosition());
        if (i + 4 < n) {
            if (const Collider* c = children[i + 4]->ownColliders()) {
                __builtin_prefetch(c);
                __builtin_prefetch(reinterpret_cast<const char*>(c) + ObjectArena::kLine);
            }
        }
        if (i + 2 < n) {
            if (const Collider* c = children[i + 2]->ownColliders()) s.broadphase.Prefetch(c->proxyId());
        }
        Transform* child = children[i];
        left -= child->collidersInSubtree();
        SyncSubtree(s, child, frame);
    }
}

// The first registered collider in component order. With only one there is no order to find,
// and the object itself (a line a crowd's body step would read for nothing) is not looked at.
Collider* FirstCollider(const Transform* t) {
    Collider* only = t->ownColliders();
    if (!only || !only->nextOnObject()) return only;
    for (const auto& comp : t->gameObject()->components()) {
        Component* c = comp.get();
        if (c->isCollider() && static_cast<Collider*>(c)->isRegistered()) return static_cast<Collider*>(c);
    }
    return nullptr;
}

// Queued under a queued ancestor: that ancestor's walk covers it.
bool UnderMovedAncestor(const Transform* t) {
    for (const Transform* p = t->parent(); p; p = p->parent())
        if (p->movedFlag()) return true;
    return false;
}

// A collider's bounds as the broadphase holds them, when nothing has moved it since the last
// sync (as at the start of a step); otherwise worked out afresh.
// `t` is the collider's transform, for a caller that has it at hand.
Aabb HeldBounds(PhysicsState& s, const Collider* c, const Transform* t) {
    if (t->movedFlag() || UnderMovedAncestor(t)) return c->WorldBounds();
    return s.broadphase.GetAabb(c->proxyId());
}

Aabb HeldBounds(PhysicsState& s, const Collider* c) {
    return HeldBounds(s, c, c->transform());
}

// How far a falling body must rise to stand on the top of a static collider it has just
// reached; false when it does not land there. Only surfaces it was standing on or above count:
// a body deep inside a box is not teleported.
bool LandsOn(const Aabb& mine, float bottomBefore, const Aabb& ground, float& lift) {
    const float top = ground.max.y;
    if (bottomBefore < top - 0.05f || mine.min.y >= top) return false;
    lift = top - mine.min.y;
    return true;
}

bool Below(const Aabb& mine, const Aabb& ground) {
    glm::vec3 c = (mine.min + mine.max) * 0.5f;
    return c.x >= ground.min.x && c.x <= ground.max.x && c.z >= ground.min.z && c.z <= ground.max.z;
}

Collider* FindSupport(PhysicsState& s, Collider* own, const Aabb& mine, float bottomBefore) {
    // Only static colliders whose top the body was standing on or above and now reaches below qualify;
    // the highest of them holds it, the first in id order among equals.
    s.broadphase.QueryFiltered(
        mine, Physics::supportMask,
        [&](uint32_t id) {
            const auto it = s.byId.find(id);
            if (it == s.byId.end()) return false;
            Collider* other = it->second;
            if (other == own || other->attachedRigidbody()) return false;
            const float top = HeldBounds(s, other).max.y;
            return bottomBefore >= top - 0.05f && mine.min.y < top;
        },
        s.ids);
    Collider* best = nullptr;
    float bestTop = -1e30f;
    for (uint32_t id : s.ids) {
        Collider* other = s.byId.find(id)->second;
        const float top = HeldBounds(s, other).max.y;
        if (top > bestTop) {
            best = other;
            bestTop = top;
        }
    }
    return best;
}

// The lift that puts a falling body, at `mine` after its move, on what holds it up: zero when
// nothing does. Bodies resting on the road check their last support first, which spares a
// query per body per frame for a crowd running on flat ground.
float Support(PhysicsState& s, Collider* own, const Aabb& mine, float bottomBefore, Component*& ground) {
    if (auto* cached = static_cast<Collider*>(ground); cached && cached->isRegistered()) {
        const Aabb g = HeldBounds(s, cached);
        if (Below(mine, g)) {
            float lift = 0.f;
            if (mine.min.y >= g.max.y) {
                if (mine.min.y < g.max.y + 0.05f) return 0.f;  // still standing on it
            } else if (LandsOn(mine, bottomBefore, g, lift)) {
                return lift;
            }
        }
    }
    Collider* found = FindSupport(s, own, mine, bottomBefore);
    ground = found;
    float lift = 0.f;
    if (found && LandsOn(mine, bottomBefore, HeldBounds(s, found), lift)) return lift;
    return 0.f;
}

// The subtree the collider is in may be waiting on the queue with bounds that are now in
// this layer.
void MarkLayer(PhysicsState& s, const Collider* c) {
    const uint32_t bit = LayerBit(c->gameObject()->layer());
    c->transform()->MarkColliderLayers(bit);
    s.pendingLayers |= bit;
}

}  // namespace

void Physics::Register(Collider* c) {
    PhysicsState& s = State();
    if (c->proxy_ >= 0) return;
    c->registeredLayer_ = c->gameObject()->layer();
    c->proxy_ = s.broadphase.Insert(c->physicsId_, c->registeredLayer_, c->WorldBounds());
    s.byId[c->physicsId_] = c;
    Transform* t = c->transform();
    c->nextOnObject_ = t->ownColliders_;
    t->ownColliders_ = c;
    t->AdjustColliderCount(1);
    MarkLayer(s, c);
}

void Physics::Unregister(Collider* c) {
    PhysicsState& s = State();
    if (c->proxy_ < 0) return;
    s.broadphase.Remove(c->proxy_);
    s.byId.erase(c->physicsId_);
    c->proxy_ = -1;
    Transform* t = c->transform();
    for (Collider** link = &t->ownColliders_; *link; link = &(*link)->nextOnObject_) {
        if (*link == c) {
            *link = c->nextOnObject_;
            break;
        }
    }
    c->nextOnObject_ = nullptr;
    t->AdjustColliderCount(-1);
}

void Physics::RefreshBounds(Collider* c) {
    if (c->proxy_ >= 0) State().broadphase.Move(c->proxy_, c->WorldBounds());
}

void Physics::OnSubtreeMoved(Transform* t) {
    PhysicsState& s = State();
    t->SetMovedIndex(static_cast<int>(s.moved.size()));
    s.moved.push_back(t);
    s.pendingLayers |= t->colliderLayers();
}

void Physics::OnQueuedTransformGone(Transform* t) {
    PhysicsState& s = State();
    const auto i = static_cast<size_t>(t->movedIndex());
    if (i < s.moved.size() && s.moved[i] == t) s.moved[i] = nullptr;
    t->SetMovedIndex(-1);
}

void Physics::OnLayerChanged(GameObject* go) {
    ForEachRegisteredCollider(go, [](Collider* c) {
        c->registeredLayer_ = c->gameObject()->layer();
        State().broadphase.SetLayer(c->proxy_, c->registeredLayer_);
        MarkLayer(State(), c);
    });
}

void Physics::Sync() {
    PhysicsState& s = State();
    if (s.moved.empty()) {
        s.pendingLayers = 0;
        return;
    }
    // A crowd member moved by its body and then with its squad is queued before the squad.
    // Newest first, the squad's walk takes its members off the queue as it passes them, so
    // each collider moves once and their own entries are never looked at. One queued under an
    // ancestor still waiting is left to that ancestor's walk.
    // Crowd members moved on their own (a squad standing still) share a parent: its frame is
    // composed once, not once per member. Nothing moves during the sync, so it stays valid.
    const Transform* framed = nullptr;
    WorldFrame parentFrame;
    for (size_t i = s.moved.size(); i-- > 0;) {
        Transform* t = s.moved[i];
        if (!t) continue;
        if (UnderMovedAncestor(t)) {
            Unqueue(s, t);
            continue;
        }
        if (t->parent() != framed || !framed) {
            framed = t->parent();
            parentFrame = t->parentFrame();
        }
        SyncSubtree(s, t, parentFrame);
    }
    s.moved.clear();
    s.pendingLayers = 0;
}

const std::vector<Collider*>& Physics::OverlapSphere(const glm::vec3& center, float radius,
                                                     uint32_t layerMask) {
    PhysicsState& s = State();
    if (s.pendingLayers & layerMask) Sync();
    s.results.clear();
    if (!(radius >= 0.f)) return s.results;
    // The exact test runs inside the query, so only the colliders that pass are sorted.
    s.broadphase.QueryFiltered(
        Aabb::FromCenterHalf(center, glm::vec3(radius)), layerMask,
        [&](uint32_t id) {
            const auto it = s.byId.find(id);
            return it != s.byId.end() && it->second->OverlapsSphere(center, radius);
        },
        s.ids);
    for (uint32_t id : s.ids) s.results.push_back(s.byId.find(id)->second);
    return s.results;
}

bool Physics::CheckSphere(const glm::vec3& center, float radius, uint32_t layerMask) {
    return !OverlapSphere(center, radius, layerMask).empty();
}

void Physics::AddBody(Rigidbody* b) {
    PhysicsState& s = State();
    if (b->bodyIndex_ >= 0) return;
    b->bodyIndex_ = static_cast<int>(s.bodies.size());
    s.bodies.push_back({b, b->transform()});
}

void Physics::RemoveBody(Rigidbody* b) {
    PhysicsState& s = State();
    if (b->bodyIndex_ < 0) return;
    // Bodies never interact with each other, so their order does not matter: swap-remove.
    size_t i = static_cast<size_t>(b->bodyIndex_);
    s.bodies[i] = s.bodies.back();
    s.bodies[i].body->bodyIndex_ = static_cast<int>(i);
    s.bodies.pop_back();
    b->bodyIndex_ = -1;
}

void Physics::Step(float dt) {
    PhysicsState& s = State();
    if (dt <= 0.f) return;
    Sync();  // static colliders must be where they are before bodies look for support
    const size_t n = s.bodies.size();
    for (size_t i = 0; i < n; ++i) {
        // A crowd does not fit the caches: fetch a few bodies ahead, each step one link further
        // along the chain the step reads (body and transform, the collider, its proxy).
        if (i + 8 < n) {
            __builtin_prefetch(&s.bodies[i + 8].body->velocity);
            __builtin_prefetch(&s.bodies[i + 8].transform->localPosition());
        }
        if (i + 4 < n) {
            if (const Collider* c = s.bodies[i + 4].transform->ownColliders()) {
                __builtin_prefetch(c);
                __builtin_prefetch(reinterpret_cast<const char*>(c) + ObjectArena::kLine);
            }
        }
        if (i + 2 < n) {
            if (const Collider* c = s.bodies[i + 2].transform->ownColliders())
                s.broadphase.Prefetch(c->proxyId());
        }
        Rigidbody* b = s.bodies[i].body;
        Transform* t = s.bodies[i].transform;
        if (b->isKinematic()) continue;
        if (b->useGravity) b->velocity += gravity * dt;
        if (b->velocity == glm::vec3(0.f)) continue;
        glm::vec3 delta = b->velocity * dt;
        Collider* own = b->useGravity ? FirstCollider(t) : nullptr;
        if (own && b->velocity.y <= 0.f) {
            const Aabb before = HeldBounds(s, own, t);  // the first collider is on the body's object
            // The body moves rigidly: its bounds after the move are the held ones shifted.
            const Aabb after{before.min + delta, before.max + delta};
            Component* ground = b->ground_.Get();
            const float lift = Support(s, own, after, before.min.y, ground);
            b->ground_ = ground;
            if (lift > 0.f) {
                delta.y += lift;
                if (b->velocity.y < 0.f) b->velocity.y = 0.f;
            }
        }
        // One move per body per step, the landing included.
        t->SetPosition(t->position() + delta);
    }
}

size_t Physics::ColliderCount() {
    return State().broadphase.Count();
}

void Physics::Reset() {
    PhysicsState& s = State();
    s.broadphase = Broadphase(1.0f);
    s.byId.clear();
    // A transform that outlives the reset must be able to queue itself again.
    for (Transform* t : s.moved)
        if (t) t->SetMovedIndex(-1);
    s.moved.clear();
    s.pendingLayers = 0;
    s.results.clear();
    s.bodies.clear();
    // A scene sets which layers hold bodies up; the next test starts from "all" again.
    supportMask = kAllLayers;
}

void Physics::Install() {
    Transform::onSubtreeMoved = &Physics::OnSubtreeMoved;
    Transform::onQueuedTransformGone = &Physics::OnQueuedTransformGone;
    GameObject::onLayerChanged = &Physics::OnLayerChanged;
    Engine::AddHook(Engine::Phase::Physics, [] { Step(Time::deltaTime); });
    Engine::AddHook(Engine::Phase::Reset, [] { Reset(); });
}

}  // namespace engine
