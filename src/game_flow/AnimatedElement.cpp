// Press feedback. A new press or release replaces the running tween, so quick taps never stack
// two scale tweens on the element.
#include "game_flow/AnimatedElement.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/EventSystem.h"

namespace Quillo {

void AnimatedElement::Update() {
    const engine::Selectable* target = engine::EventSystem::pressTarget();
    const bool pressedNow = target && target->gameObject() == gameObject();
    if (pressedNow == pressed_) return;
    if (pressedNow)
        OnPointerDown();
    else
        OnPointerUp();
}

void AnimatedElement::OnPointerDown() {
    pressed_ = true;
    TweenTo(kPressedScale);
}

void AnimatedElement::OnPointerUp() {
    pressed_ = false;
    TweenTo(1.f);
}

// A button hidden mid-press must not come back shrunk.
void AnimatedElement::OnDisable() {
    pressed_ = false;
    engine::Tween::CancelAll(transform());
    transform()->SetLocalScale(glm::vec3(1.f));
}

void AnimatedElement::TweenTo(float scale) {
    engine::Tween::CancelAll(transform());
    engine::Tween::Scale(transform(), glm::vec3(scale), duration).SetEase(tweenType);
}

}  // namespace Quillo
