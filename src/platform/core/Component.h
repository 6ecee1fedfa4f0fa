// A behaviour or piece of data attached to a scene object, driven by the engine's lifecycle.
#pragma once
#include <functional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const { return transform_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and on an object active in the hierarchy (and its OnEnable has run).
    bool isActiveAndEnabled() const { return live_; }
    bool isCollider() const { return isColliderTag_; }

    // Lifecycle. Awake once when created (or when its object first becomes active); OnEnable /
    // OnDisable as it goes live or not; Start once right before its first Update.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}

    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle h);
    void StopAllCoroutines();

    // Delayed call by name in game time; the name lets it be cancelled.
    void Invoke(const std::string& name, float seconds, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

  protected:
    // Lets physics find colliders among an object's components without a dynamic cast.
    void MarkAsCollider() { isColliderTag_ = true; }

  private:
    friend class GameObject;
    friend class World;
    friend class Physics;

    // Packed so that this bookkeeping is one 64-byte line and a class's own fields start on the
    // next: the arena lines up bigger objects on cache lines (see ObjectArena).
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyed_ = false;
    bool isColliderTag_ = false;
    // Places in the frame passes, for classes that have that step; -1 otherwise.
    int updateIndex_ = -1;
    int lateIndex_ = -1;
    int pauseIndex_ = -1;
    uint64_t serial_ = 0;
};

}  // namespace engine
