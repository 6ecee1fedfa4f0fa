// Slide steering input: output measured from the press point per screen size, holding still,
// release, a pointer held before the component started, and a one-frame tap.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "game_flow/SlideInput.h"
#include "platform/input/Input.h"

namespace {

using engine::Input;
using Quillo::SlideInput;

// Puts one slide input in the scene and records its three events, so a test injects pointer
// events, runs frames and compares the counters. Both axes have different coefficients, so a
// mix-up of x and y would show.
class SlideInputTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(1080, 1920);
        slide = engine::GameObject::Create("Slide")->AddComponent<SlideInput>();
        slide->slideCoefficient = {2.f, 3.f};
        slide->onMouseDown.Connect([this] { ++downs; });
        slide->onMouseDrag.Connect([this](glm::vec2 v) { drags.push_back(v); });
        slide->onMouseUp.Connect([this] { ++ups; });
    }
    void TearDown() override {
        // Some tests change the screen size, which is global, so the usual size is put back for
        // whatever runs next.
        engine::Screen::SetSize(1080, 1920);
        EngineTest::TearDown();
    }
    SlideInput* slide = nullptr;
    int downs = 0, ups = 0;
    std::vector<glm::vec2> drags;
};

// The press is at the exact centre of a 1080 x 1920 screen, so its centred position is zero.
// Moving to x = 270 gives (270 - 540) / 1080 = -0.25, which times the coefficient 2 is -0.5.
TEST_F(SlideInputTest, QuarterWidthLeftThenRelease) {
    Input::InjectPointerDown({540, 960});
    Frames(1);
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(slide->pressed);
    EXPECT_EQ(slide->slidePressedPos, glm::vec3(0, 0, 0));
    Input::InjectPointerMove({270, 960});
    Frames(1);
    ASSERT_FALSE(drags.empty());
    EXPECT_FLOAT_EQ(drags.back().x, -0.25f * 2.f);
    EXPECT_FLOAT_EQ(drags.back().y, 0.f);
    Input::InjectPointerUp({270, 960});
    Frames(1);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(slide->pressed);
    EXPECT_EQ(slide->moveMagnitudeX, 0.f);
    EXPECT_EQ(slide->moveMagnitudeY, 0.f);
}

// Each axis is the distance from the press divided by that screen dimension, times its
// coefficient. In the third case that is (420 - 100) / 1280 = 0.25, times 3 is 0.75.
TEST_F(SlideInputTest, OutputIsFromThePressPointAndIndependentOfResolution) {
    struct Case {
        int w, h;
        glm::vec2 press, to;
        glm::vec2 expected;
    };
    const Case cases[] = {
        {1080, 1920, {0, 0}, {1080, 0}, {2.f, 0.f}},  // full width gives the coefficient
        {720, 1280, {0, 0}, {720, 0}, {2.f, 0.f}},
        {720, 1280, {360, 100}, {360, 420}, {0.f, 0.75f}},                // a quarter of the height, up
        {1081, 1921, {100, 100}, {100.f + 1081.f / 2, 100}, {1.f, 0.f}},  // odd sizes: only differences count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        engine::Screen::SetSize(c.w, c.h);
        // Emptied so that the last entry checked below is sure to come from this case.
        drags.clear();
        Input::InjectPointerDown(c.press);
        Frames(1);
        // The halfway stop tells the two ways of measuring apart. Over the full width the outputs
        // are 1 and then 2, while a value measured from the previous frame would be 1 both times.
        Input::InjectPointerMove(c.press + (c.to - c.press) * 0.5f);
        Frames(1);
        Input::InjectPointerMove(c.to);
        Frames(1);
        ASSERT_FALSE(drags.empty());
        EXPECT_NEAR(drags.back().x, c.expected.x, 1e-5f);
        EXPECT_NEAR(drags.back().y, c.expected.y, 1e-5f);
        Input::InjectPointerUp(c.to);
        Frames(1);
    }
}

// Integer halves of 1081 and 1921 are 540 and 960, so the press lands at (0.5, 0). Exact halves
// would give (0, -0.5) instead.
TEST_F(SlideInputTest, CentredPositionUsesTruncatedIntegerHalves) {
    engine::Screen::SetSize(1081, 1921);
    Input::InjectPointerDown({540.5f, 960.f});
    Frames(1);
    EXPECT_EQ(slide->slidePressedPos, glm::vec3(0.5f, 0.f, 0.f));
}

// A held pointer reports a drag on every frame even without movement, so five frames give exactly
// five zero vectors.
TEST_F(SlideInputTest, HoldingStillKeepsReportingZero) {
    Input::InjectPointerDown({300, 300});
    Frames(1);
    drags.clear();
    Frames(5);
    ASSERT_EQ(drags.size(), 5u);
    for (const auto& d : drags) EXPECT_EQ(d, glm::vec2(0.f));
}

TEST_F(SlideInputTest, PointerHeldBeforeStartIsIgnoredUntilPressedAgain) {
    // The reset removes the scene from SetUp, so this test uses only `late` and leaves `slide`
    // alone.
    engine::Engine::ResetForTests();
    Input::InjectPointerDown({100, 100});
    Frames(1);  // held before the slide input exists
    auto* late = engine::GameObject::Create("Late")->AddComponent<SlideInput>();
    int lateDowns = 0, lateDrags = 0, lateUps = 0;
    late->onMouseDown.Connect([&] { ++lateDowns; });
    late->onMouseDrag.Connect([&](glm::vec2) { ++lateDrags; });
    late->onMouseUp.Connect([&] { ++lateUps; });
    Input::InjectPointerMove({400, 100});
    Frames(2);
    Input::InjectPointerUp({400, 100});
    Frames(1);
    // Counters cannot go below zero, so a sum of 0 means that none of the three events fired, the
    // release included.
    EXPECT_EQ(lateDowns + lateDrags + lateUps, 0);
    Input::InjectPointerDown({400, 100});
    Frames(1);
    EXPECT_EQ(lateDowns, 1);
}

// Press and release arrive before the same frame. Both events must still be reported once, and
// `pressed` must end up false.
TEST_F(SlideInputTest, TapWithinOneFrameDoesNotLeaveTheSlidePressed) {
    Input::InjectPointerDown({540, 960});
    Input::InjectPointerUp({540, 960});
    Frames(1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(slide->pressed);
    // The next slide is measured from its own press point.
    Input::InjectPointerDown({100, 960});
    Frames(1);
    EXPECT_EQ(downs, 2);
    // Centred x is 100 - 1080 / 2 = -440, with nothing carried over from the tap at the centre.
    EXPECT_EQ(slide->slidePressedPos.x, 100.f - 540.f);
}

}  // namespace
