// Four-direction swipe detector: one event per release whose travel passes the threshold.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace Quillo {

enum class SwipeDirection : int { Right = 0, Left = 1, Up = 2, Down = 3 };

class SwipeInput : public engine::Component {
  public:
    // Scene setting: shortest swipe, in pixels.
    float moveThreshold = 50.f;

    engine::Event<> onSwipeRight;
    engine::Event<> onSwipeLeft;
    engine::Event<> onSwipeUp;
    engine::Event<> onSwipeDown;

    bool pressed = false;
    glm::vec2 pressedPos{0.f};

    void Update() override;
    void TriggerSwipe(SwipeDirection direction);
};

}  // namespace Quillo
