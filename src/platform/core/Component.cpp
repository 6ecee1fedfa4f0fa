// Enabling components, and their routines and delayed calls.
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace engine {

// Turns changes of the enabled flag into lifecycle moves made by World, and hands routines and
// delayed calls to RoutineScheduler and World with this component as their owner. enabled_ is the
// wish and live_ the actual state: a component enabled on an inactive object keeps the flag but
// does not go live here.
static_assert(sizeof(Component) <= ObjectArena::kLine, "a component's bookkeeping fits one cache line");

const std::string& Component::name() const {
    return gameObject_->name;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is already stored, but prototypes and objects being destroyed get no lifecycle
    // calls from it.
    if (!gameObject_ || gameObject_->prototype_ || gameObject_->destroying_) return;
    if (on) {
        // A component that has not had its Awake must not go live yet, and the live_ test keeps it
        // from going live twice.
        if (gameObject_->activeInHierarchy() && awoken_ && !live_) World::GoLive(this);
    } else if (live_) {
        World::GoDormant(this);
    }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    // Only the object has to be active; a disabled component can still start routines. A refused
    // start returns an empty handle.
    if (!gameObject_ || !gameObject_->activeInHierarchy()) {
        Log::Warning("routine not started: object '" + (gameObject_ ? gameObject_->name : std::string("?")) +
                     "' is inactive");
        return {};
    }
    return RoutineScheduler::Start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle h) {
    RoutineScheduler::Stop(h);
}

void Component::StopAllCoroutines() {
    RoutineScheduler::StopAll(this);
}

void Component::Invoke(const std::string& name, float seconds, std::function<void()> fn) {
    World::AddInvoke(this, name, seconds, std::move(fn));
}

void Component::CancelInvoke(const std::string& name) {
    World::CancelInvokes(this, &name);
}

void Component::CancelInvoke() {
    // The null pointer takes the place of a name, so the calls are not picked by name.
    World::CancelInvokes(this, nullptr);
}

bool Component::IsInvoking(const std::string& name) const {
    return World::HasInvoke(this, name);
}

}  // namespace engine
