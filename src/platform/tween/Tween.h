// Tweens: eased moves, rotations about an axis, scales and anchored-position moves over time.
// A tween dies silently with its target; completion callbacks run when it reaches its end.
#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Object;
class Transform;
class RectTransform;

enum class Ease { Linear, QuadOut, CubicIn, CubicOut, CubicInOut, BackOut, ElasticOut, SineInOut };

// 0 at t=0, 1 at t=1; BackOut and ElasticOut overshoot on the way.
float Evaluate(Ease ease, float t);

class TweenHandle {
  public:
    TweenHandle() = default;
    explicit TweenHandle(uint64_t id) : id_(id) {}
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetUnscaledTime(bool on);
    TweenHandle& OnComplete(std::function<void()> fn);
    void Cancel();  // no completion callback
    bool IsActive() const;
    uint64_t id() const { return id_; }

  private:
    uint64_t id_ = 0;
};

class Tween {
  public:
    static TweenHandle Move(Transform* t, glm::vec3 worldTo, float duration);
    static TweenHandle MoveLocal(Transform* t, glm::vec3 localTo, float duration);
    // Rotates by `degrees` in total about `localAxis`, starting from the current rotation.
    static TweenHandle RotateAround(Transform* t, glm::vec3 localAxis, float degrees, float duration);
    static TweenHandle Scale(Transform* t, glm::vec3 to, float duration);
    static TweenHandle MoveAnchored(RectTransform* rt, glm::vec2 to, float duration);
    // A value carried from `from` to `to`; lives as long as `owner`.
    static TweenHandle Value(Object* owner, float from, float to, float duration,
                             std::function<void(float)> setter);

    static void CancelAll(const Object* target);
    static bool IsTweening(const Object* target);
    static size_t ActiveCount();
    static void Tick();  // frame step 6
    static void Reset();
};

}  // namespace engine
