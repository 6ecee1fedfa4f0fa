// What game code calls on the engine: destruction, lookup and the frame loop.
#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace engine {

// At the end of the frame.
inline void Destroy(GameObject* go) {
    World::QueueDestroy(go, 0.0);
}
// After `seconds` of game time.
inline void Destroy(GameObject* go, float seconds) {
    World::QueueDestroy(go, seconds);
}
inline void Destroy(Component* c) {
    World::QueueDestroy(c);
}
inline void DestroyImmediate(GameObject* go) {
    World::DestroyNow(go);
}
inline void DestroyImmediate(Component* c) {
    World::DestroyNow(c);
}

// Marks the object's root to survive scene loads.
inline void DontDestroyOnLoad(GameObject* go) {
    if (go) go->transform()->root()->gameObject()->dontDestroyOnLoad = true;
}

// In creation order; inactive objects are skipped unless asked for.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    for (const auto& go : World::Objects()) {
        if (!go || go->isDestroying() || (!includeInactive && !go->activeInHierarchy())) continue;
        if (T* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (const auto& go : World::Objects()) {
        if (!go || go->isDestroying() || (!includeInactive && !go->activeInHierarchy())) continue;
        for (const auto& c : go->components())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

// The frame loop. Subsystems of the platform plug their per-frame work into phases.
class Engine {
  public:
    enum class Phase { Input, Physics, AfterRoutines, AfterLateUpdate, EndOfFrame, Render, Reset, Count };

    static void AddHook(Phase phase, std::function<void()> fn);
    // One simulation step, in the documented order, without drawing; unscaledDt is the step's
    // length (the app's fixed step).
    static void Step(float unscaledDt);
    // Draws the state the last step left.
    static void Render();
    // A step and its drawing: one frame of a loop that draws every step.
    static void Tick(float unscaledDt);
    static void RunFrames(int frames, float dt) {
        for (int i = 0; i < frames; ++i) Tick(dt);
    }
    // Destroys everything and resets time, routines and every subsystem; templates and
    // scene builders stay registered.
    static void ResetForTests();
    static constexpr float kMaxFrameTime = 0.1f;
    // The game's simulation step in every mode: the window runs as many as real time makes due.
    static constexpr float kFixedStep = 1.f / 60.f;

  private:
    static void RunHooks(Phase phase);
    // A deque: a hook may add another while it runs, and appending never moves the running one.
    static inline std::deque<std::function<void()>> hooks_[static_cast<int>(Phase::Count)];
};

}  // namespace engine
