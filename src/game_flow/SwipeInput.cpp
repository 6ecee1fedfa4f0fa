// Swipes are judged per axis in screen fractions, so the threshold means the same travel on
// every resolution; the dominant axis decides the direction.
#include "game_flow/SwipeInput.h"

#include <cmath>

#include "platform/input/Input.h"

namespace Quillo {

// Turns one press and release into at most one of four swipe events. Update stores the press point
// and measures travel when the button is released, then TriggerSwipe fires the matching event; a
// release without a recorded press is ignored.
void SwipeInput::Update() {
    if (engine::Input::GetMouseButtonDown(0)) {
        pressedPos = engine::Input::mousePosition();
        pressed = true;
        return;
    }
    if (!(engine::Input::GetMouseButtonUp(0) && pressed)) return;
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const glm::vec2 travel = engine::Input::mousePosition() - pressedPos;
    const glm::vec2 d(travel.x / w, travel.y / h);
    // Fractions choose the axis: on a 1000x2000 screen a travel of (60, 100) gives 0.06 against
    // 0.05, so it is horizontal. A tie goes to vertical.
    if (std::fabs(d.x) > std::fabs(d.y)) {
        // Both sides are divided by the width, so 60 pixels passes a threshold of 50.
        if (std::fabs(d.x) >= moveThreshold / w)
            TriggerSwipe(d.x < 0.f ? SwipeDirection::Left : SwipeDirection::Right);
    } else {
        if (std::fabs(d.y) >= moveThreshold / h)
            TriggerSwipe(d.y < 0.f ? SwipeDirection::Down : SwipeDirection::Up);
    }
    pressed = false;
}

void SwipeInput::TriggerSwipe(SwipeDirection direction) {
    switch (direction) {
        case SwipeDirection::Right:
            onSwipeRight.Invoke();
            break;
        case SwipeDirection::Left:
            onSwipeLeft.Invoke();
            break;
        case SwipeDirection::Up:
            onSwipeUp.Invoke();
            break;
        case SwipeDirection::Down:
            onSwipeDown.Invoke();
            break;
    }
}

}  // namespace Quillo
