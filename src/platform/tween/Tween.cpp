// Tween bookkeeping. Easing maths comes from tweeny; the overshoot curve is its back-out.
#include "platform/tween/Tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace engine {
namespace {

// One running tween. It waits out its delay, takes its start value through begin, then has apply
// called each tick until elapsed reaches duration. Cancelling or finishing only sets dead; the box
// itself is freed at the end of Tick.
struct Active {
    uint64_t id = 0;
    Ref<Object> target;
    float duration = 0.f;
    // Seconds still to wait, counted down by Tick rather than compared with elapsed.
    float delay = 0.f;
    float elapsed = 0.f;
    bool started = false;
    bool unscaled = false;
    int createdFrame = 0;
    Ease ease = Ease::Linear;
    std::function<void()> begin;       // captures the start value
    std::function<void(float)> apply;  // eased fraction 0..1 (may overshoot)
    std::function<void()> complete;
    bool dead = false;
};

// Boxed, so a setter or callback that starts a tween cannot move the one that is running.
std::vector<std::unique_ptr<Active>> tweens;
// Starts at 1 so that the id 0 of a default-constructed handle never matches a tween.
uint64_t nextTweenId = 1;

// Dead tweens are skipped even while their box still exists, so a handle to a finished or
// cancelled tween turns every setter into a no-op.
Active* FindTween(uint64_t id) {
    for (auto& a : tweens)
        if (a->id == id && !a->dead) return a.get();
    return nullptr;
}

// Exact at both ends (from + (to - from) * 1 is not always `to` in floating point), so a finished
// tween leaves its target exactly where it was sent.
template <class V>
V Lerp(const V& from, const V& to, float k) {
    if (k == 0.f) return from;
    if (k == 1.f) return to;
    return from + (to - from) * k;
}

TweenHandle AddTween(Object* target, float duration, std::function<void()> begin,
                     std::function<void(float)> apply) {
    auto a = std::make_unique<Active>();
    a->id = nextTweenId++;
    a->target = target;
    a->duration = std::max(0.f, duration);
    a->createdFrame = Time::frameCount;
    a->begin = std::move(begin);
    a->apply = std::move(apply);
    // The start value is taken at once, so a tween without a delay runs from where the target
    // stood at creation, not at its first tick. SetDelay undoes this by clearing started.
    a->begin();
    a->started = true;
    const uint64_t id = a->id;
    tweens.push_back(std::move(a));
    return TweenHandle(id);
}

}  // namespace

// Only the input is clamped; the result may leave 0..1 for the overshooting curves. For example,
// QuadOut at t = 0.5 gives 0.75.
float Evaluate(Ease ease, float t) {
    using E = tweeny::easing;
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear:
            return E::linearEasing::run(t, 0.f, 1.f);
        case Ease::QuadOut:
            return E::quadraticOutEasing::run(t, 0.f, 1.f);
        case Ease::CubicIn:
            return E::cubicInEasing::run(t, 0.f, 1.f);
        case Ease::CubicOut:
            return E::cubicOutEasing::run(t, 0.f, 1.f);
        case Ease::CubicInOut:
            return E::cubicInOutEasing::run(t, 0.f, 1.f);
        case Ease::BackOut:
            return E::backOutEasing::run(t, 0.f, 1.f);
        case Ease::ElasticOut:
            return E::elasticOutEasing::run(t, 0.f, 1.f);
        case Ease::SineInOut:
            return E::sinusoidalInOutEasing::run(t, 0.f, 1.f);
    }
    return t;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (Active* a = FindTween(id_)) a->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (Active* a = FindTween(id_)) {
        a->delay = std::max(0.f, seconds);
        // Clearing started makes Tick call begin a second time, overwriting the value captured at
        // creation. A delay of zero or less keeps that first value.
        a->started = a->delay <= 0.f;  // the start value is taken when the delay is over
    }
    return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool on) {
    if (Active* a = FindTween(id_)) a->unscaled = on;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (Active* a = FindTween(id_)) a->complete = std::move(fn);
    return *this;
}

void TweenHandle::Cancel() {
    // Only flags the tween, so a callback may cancel any tween, its own included, while Tick is
    // walking the list.
    if (Active* a = FindTween(id_)) a->dead = true;
}

bool TweenHandle::IsActive() const {
    return FindTween(id_) != nullptr;
}

TweenHandle Tween::Move(Transform* t, glm::vec3 to, float duration) {
    // Shared by both lambdas: begin writes the start value and apply reads it, so a begin repeated
    // after a delay is seen by apply. The other transform tweens work the same way.
    auto from = std::make_shared<glm::vec3>();
    Ref<Transform> ref(t);
    return AddTween(
        t, duration, [ref, from] { *from = ref->position(); },
        [ref, from, to](float k) { ref->SetPosition(Lerp(*from, to, k)); });
}

TweenHandle Tween::MoveLocal(Transform* t, glm::vec3 to, float duration) {
    auto from = std::make_shared<glm::vec3>();
    Ref<Transform> ref(t);
    return AddTween(
        t, duration, [ref, from] { *from = ref->localPosition(); },
        [ref, from, to](float k) { ref->SetLocalPosition(Lerp(*from, to, k)); });
}

TweenHandle Tween::RotateAround(Transform* t, glm::vec3 axis, float degrees, float duration) {
    auto from = std::make_shared<glm::quat>();
    Ref<Transform> ref(t);
    // Normalizing a zero-length axis would give NaN, so the Y axis stands in for it.
    glm::vec3 n = glm::length(axis) > 0.f ? glm::normalize(axis) : glm::vec3(0, 1, 0);
    return AddTween(
        t, duration, [ref, from] { *from = ref->localRotation(); },
        [ref, from, n, degrees](float k) {
            // The angle is scaled and applied to the start rotation afresh each time, so errors do
            // not build up and turns beyond 180 degrees work: 360 degrees at k = 0.5 is a half
            // turn, where blending two end rotations would not move. Multiplying on the right
            // makes the axis local.
            ref->SetLocalRotation(*from * glm::angleAxis(glm::radians(degrees * k), n));
        });
}

TweenHandle Tween::Scale(Transform* t, glm::vec3 to, float duration) {
    auto from = std::make_shared<glm::vec3>();
    Ref<Transform> ref(t);
    return AddTween(
        t, duration, [ref, from] { *from = ref->localScale(); },
        [ref, from, to](float k) { ref->SetLocalScale(Lerp(*from, to, k)); });
}

TweenHandle Tween::MoveAnchored(RectTransform* rt, glm::vec2 to, float duration) {
    auto from = std::make_shared<glm::vec2>();
    Ref<RectTransform> ref(rt);
    return AddTween(
        rt, duration, [ref, from] { *from = ref->anchoredPosition; },
        [ref, from, to](float k) { ref->anchoredPosition = Lerp(*from, to, k); });
}

TweenHandle Tween::Value(Object* owner, float from, float to, float duration,
                         std::function<void(float)> setter) {
    // Nothing to capture in begin, since the caller supplies the start; the owner serves only to
    // end the tween when it goes away.
    return AddTween(
        owner, duration, [] {},
        [from, to, setter = std::move(setter)](float k) { setter(Lerp(from, to, k)); });
}

void Tween::CancelAll(const Object* target) {
    for (auto& a : tweens)
        if (a->target.Get() == target) a->dead = true;
}

bool Tween::IsTweening(const Object* target) {
    for (const auto& a : tweens)
        if (!a->dead && a->target.Get() == target) return true;
    return false;
}

size_t Tween::ActiveCount() {
    size_t n = 0;
    // A tween whose target is gone stays in the list until the next Tick, so it is left out here.
    for (const auto& a : tweens) n += (a->dead || !a->target) ? 0 : 1;
    return n;
}

void Tween::Tick() {
    // Index loop over stable boxes: callbacks may start new tweens (they wait for the next frame).
    for (size_t i = 0; i < tweens.size(); ++i) {
        Active& a = *tweens[i];
        if (a.dead) continue;
        if (!a.target) {
            a.dead = true;
            continue;
        }
        // A tween first advances in the frame after its creation, whether it was made before Tick
        // or by a callback during it.
        if (a.createdFrame >= Time::frameCount) continue;
        float dt = a.unscaled ? Time::unscaledDeltaTime : Time::deltaTime;
        if (a.delay > 0.f) {
            a.delay -= dt;
            if (a.delay > 0.f) continue;
            // The part of the frame left after the delay counts towards the tween: with 0.1 s
            // remaining and a 0.25 s frame, delay becomes -0.15 and the tween advances by 0.15 s.
            dt = -a.delay;
            a.delay = 0.f;
        }
        if (!a.started) {
            a.started = true;
            a.begin();
        }
        a.elapsed += dt;
        // Testing for the end first also keeps a zero duration out of the division; such a tween
        // jumps to its end on its first step.
        bool done = a.elapsed >= a.duration;
        float t = done ? 1.f : a.elapsed / a.duration;
        a.apply(Evaluate(a.ease, t));
        // The setter that apply just ran may have cancelled this tween, in which case its
        // completion must not run.
        if (done && !a.dead) {
            // Set before the callback, so code inside it already sees this tween as inactive.
            a.dead = true;
            // A setter may have destroyed the target: it died with it, silently.
            if (auto fn = std::move(a.complete); fn && a.target) fn();
        }
    }
    // Removal waits until the loop is over, because erasing inside it would shift the indexes and
    // free a box still in use.
    tweens.erase(std::remove_if(tweens.begin(), tweens.end(), [](const auto& a) { return a->dead; }),
                 tweens.end());
}

void Tween::Reset() {
    tweens.clear();
    nextTweenId = 1;
}

}  // namespace engine
