// Swipe detection: direction by dominant axis, the threshold, and the direction trigger.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "game_flow/SwipeInput.h"
#include "platform/input/Input.h"

namespace {

using engine::Input;
using Quillo::SwipeInput;

// Feeds pointer presses and releases to a SwipeInput and records which direction events it raises
// as letters. The direction is settled on release, from the distance between the two points.
class SwipeInputTest : public EngineTest {};

TEST_F(SwipeInputTest, DirectionsAndThreshold) {
    engine::Screen::SetSize(1000, 2000);
    auto* swipe = engine::GameObject::Create("Swipe")->AddComponent<SwipeInput>();
    swipe->moveThreshold = 100.f;
    std::string got;
    swipe->onSwipeRight.Connect([&] { got += "R"; });
    swipe->onSwipeLeft.Connect([&] { got += "L"; });
    swipe->onSwipeUp.Connect([&] { got += "U"; });
    swipe->onSwipeDown.Connect([&] { got += "D"; });
    struct Case {
        glm::vec2 from, to;
        const char* expected;
    };
    // Y grows upwards, so 1000 to 1300 is an upward swipe. The axes are compared as shares of the
    // screen: in the last row 150 / 1000 = 0.15 beats 200 / 2000 = 0.1.
    const Case cases[] = {
        {{500, 1000}, {700, 1000}, "R"},
        {{500, 1000}, {300, 1050}, "L"},
        {{500, 1000}, {500, 1300}, "U"},
        {{500, 1000}, {520, 600}, "D"},
        {{500, 1000}, {599, 1000}, ""},   // below the threshold
        {{500, 1000}, {600, 1000}, "R"},  // at the threshold
        {{500, 1000}, {500, 1000}, ""},   // a tap
        // 150 px across a 1000 px width outweighs 200 px along a 2000 px height.
        {{500, 1000}, {650, 1200}, "R"},
    };
    for (const auto& c : cases) {
        got.clear();
        // Press and release each get a frame of their own, so the component sees them as two
        // separate states.
        Input::InjectPointerDown(c.from);
        Frames(1);
        Input::InjectPointerUp(c.to);
        Frames(1);
        EXPECT_EQ(got, c.expected) << c.to.x << "," << c.to.y;
        EXPECT_FALSE(swipe->pressed);
    }
    got.clear();
    // TriggerSwipe raises the event directly, with no pointer movement or threshold involved.
    swipe->TriggerSwipe(Quillo::SwipeDirection::Down);
    swipe->TriggerSwipe(Quillo::SwipeDirection::Left);
    EXPECT_EQ(got, "DL");
    // The screen size is global and would carry over into later tests.
    engine::Screen::SetSize(1080, 1920);
}

}  // namespace
