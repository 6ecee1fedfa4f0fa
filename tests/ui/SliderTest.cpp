// Slider values: from the pointer's x while dragging, clamped and rounded, with and without
// notification, and the fill that follows the value.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UiScene.h"
#include "platform/ui/Slider.h"

using namespace engine;

namespace {

// Drives a slider by pointer and by direct calls, and checks its value, its notifications and the
// rectangles that follow it. MakeSlider builds one of known width, so a pointer x converts to a
// value by hand, and records change notifications in the fixture's list. Comparing that whole list
// also catches notifications that should not have been sent.
class SliderTest : public uitest::UiTest {
  protected:
    // 800 px wide, from x=140 to x=940, at mid height.
    Slider* MakeSlider(float lo, float hi, bool whole) {
        Canvas* canvas = uitest::MakeCanvas("canvas");
        GameObject* go = uitest::MakeElement("slider", canvas, {540, 960}, {800, 60});
        go->AddComponent<Image>();
        auto* s = go->AddComponent<Slider>();
        s->minValue = lo;
        s->maxValue = hi;
        s->wholeNumbers = whole;
        // Set after the limits, since values are clamped to them, and before the callback is
        // connected, so the list of changes starts empty.
        s->SetValueWithoutNotify(lo);
        s->onValueChanged.Connect([this](float v) { changes.push_back(v); });
        return s;
    }
    std::vector<float> changes;
};

// The value is the pointer's share of the 800 px width times the range: x 340 is 200 / 800 of 10,
// or 2.5. Once pressed, the slider follows x alone until the release.
TEST_F(SliderTest, DraggingSetsTheValueFromThePointerX) {
    Slider* s = MakeSlider(0.f, 10.f, false);
    uitest::Down({140 + 200, 960});
    EXPECT_FLOAT_EQ(s->value(), 2.5f);
    uitest::Move({140 + 600, 2000});  // leaving the slider vertically keeps the drag
    EXPECT_FLOAT_EQ(s->value(), 7.5f);
    uitest::Move({5000, 960});
    EXPECT_FLOAT_EQ(s->value(), 10.f) << "clamped at the end";
    uitest::Move({-50, 960});
    EXPECT_FLOAT_EQ(s->value(), 0.f);
    uitest::Up({-50, 960});
    uitest::Move({740, 960});
    EXPECT_FLOAT_EQ(s->value(), 0.f) << "moving after release does nothing";
    EXPECT_EQ(changes, (std::vector<float>{2.5f, 7.5f, 10.f, 0.f}));
}

TEST_F(SliderTest, WholeNumbersRoundToTheNearestStep) {
    Slider* s = MakeSlider(1.f, 5.f, true);
    struct Step {
        float x;
        float expect;
    };
    // 200 px per step of 1 across 800 px.
    const Step steps[] = {{140, 1}, {140 + 90, 1}, {140 + 110, 2}, {140 + 480, 3}, {140 + 790, 5}, {940, 5}};
    uitest::Down({140, 960});
    for (const Step& st : steps) {
        // The detour by one pixel in y makes each step a real movement, even the first, which
        // starts where the press landed.
        uitest::Move({st.x, 961});
        uitest::Move({st.x, 960});
        EXPECT_FLOAT_EQ(s->value(), st.expect) << "at x=" << st.x;
    }
    uitest::Up({940, 960});
    for (float v : changes) EXPECT_EQ(v, std::round(v));
}

TEST_F(SliderTest, SetValueClampsRoundsAndNotifiesOnlyOnChange) {
    Slider* s = MakeSlider(0.f, 100.f, true);
    s->SetValue(42.4f);
    s->SetValue(42.f);
    s->SetValue(250.f);
    s->SetValueWithoutNotify(10.f);
    s->SetValue(std::nanf(""));
    // 42.4 rounds to 42 and is reported; the second 42 changes nothing; 250 is clamped to 100 and
    // reported. The silent set and the NaN add no entry.
    EXPECT_EQ(changes, (std::vector<float>{42.f, 100.f}));
    EXPECT_FLOAT_EQ(s->value(), 10.f) << "NaN leaves the value alone";
}

TEST_F(SliderTest, FillAndHandleFollowTheValue) {
    Slider* s = MakeSlider(0.f, 4.f, false);
    GameObject* fill = uitest::MakeFullPanel("fill", s);
    GameObject* handle = uitest::MakeFullPanel("handle", s);
    s->fillRect = fill->GetComponent<RectTransform>();
    s->handleRect = handle->GetComponent<RectTransform>();
    s->SetValue(1.f);
    // Value 1 in a range of 0 to 4 is a quarter, so the fill's right anchor moves to 0.25. Over
    // 800 px that is the 200 px width checked below, starting at the slider's left edge.
    EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(s->handleRect->anchorMin.x, 0.25f);
    const Rect r = s->fillRect->screenRect();
    EXPECT_FLOAT_EQ(r.min.x, 140.f);
    EXPECT_FLOAT_EQ(r.size.x, 200.f);
}

TEST_F(SliderTest, NonInteractableSliderIgnoresDrags) {
    Slider* s = MakeSlider(0.f, 1.f, false);
    s->interactable = false;
    // If accepted, these positions would give 0.75 and then 1.
    uitest::Down({740, 960});
    uitest::Move({940, 960});
    uitest::Up({940, 960});
    EXPECT_FLOAT_EQ(s->value(), 0.f);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SliderTest, ReversedOrEmptyRangesStaySane) {
    Slider* s = MakeSlider(0.f, 1.f, false);
    s->minValue = 5.f;
    s->maxValue = 5.f;
    s->SetValue(3.f);
    EXPECT_FLOAT_EQ(s->value(), 5.f);
    // With equal limits the fraction would be 0 / 0, so zero is expected in place of NaN.
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.f);
    s->minValue = 10.f;
    s->maxValue = 0.f;
    s->SetValue(20.f);
    EXPECT_FLOAT_EQ(s->value(), 10.f);
    // With the limits reversed, 20 ends at the larger one. The fraction is only required to be a
    // number; no particular value is fixed here.
    EXPECT_FALSE(std::isnan(s->normalizedValue()));
}

}  // namespace
