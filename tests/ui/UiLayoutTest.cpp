// Element rectangles in screen pixels: canvas scaling per screen size and match mode, anchors,
// pivots, stretch, and local scales and turns about the pivot down the hierarchy.
#include <gtest/gtest.h>

#include "UiScene.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/IgnoresBottomInset.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiLayout.h"

using namespace engine;

namespace {

// UiTest sets the screen to 1080x1920 before each test, so the tests below that never call SetSize
// rely on a canvas scale of 1.
class UiLayoutTest : public uitest::UiTest {};

// One row of the table: the setup of a single element under a parent panel, and the rectangle it
// must get. Positions and sizes going in are canvas units, those expected are screen pixels
// counted from the bottom-left corner.
struct LayoutCase {
    const char* name;
    glm::ivec2 screen;
    Canvas::ScaleMatch match;
    float parentScale;  // a full-screen parent panel scaled about the screen centre
    // The anchors are fractions of the parent, anchoredPosition moves the pivot away from them,
    // and sizeDelta is added to the span between them. With anchors 0 to 1 on a 1080 wide parent,
    // a sizeDelta of -40 gives a width of 1040.
    glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // Grows or shrinks the element about its own pivot: a 200 wide element centred at 540 with an
    // x scale of 2 runs from 340 to 740.
    glm::vec2 localScale;
    glm::vec2 expectMin, expectSize;
};

// A table reads best one case a line.
// clang-format off
const LayoutCase kLayoutCases[] = {
    {"reference_screen_centre", {1080, 1920}, Canvas::ScaleMatch::Expand, 1.f, {.5f, .5f}, {.5f, .5f}, {.5f, .5f},
     {0, 0}, {200, 100}, {1, 1}, {440, 910}, {200, 100}},
    {"half_size_screen", {540, 960}, Canvas::ScaleMatch::Expand, 1.f, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0},
     {200, 100}, {1, 1}, {220, 455}, {100, 50}},
    // A landscape window: Expand falls back to the height so the portrait layout stays visible.
    {"landscape_expand_uses_height", {1920, 1080}, Canvas::ScaleMatch::Expand, 1.f, {.5f, .5f}, {.5f, .5f},
     {.5f, .5f}, {0, 0}, {200, 100}, {1, 1}, {903.75f, 511.875f}, {112.5f, 56.25f}},
    {"landscape_match_width", {1920, 1080}, Canvas::ScaleMatch::Width, 1.f, {.5f, .5f}, {.5f, .5f}, {.5f, .5f},
     {0, 0}, {200, 100}, {1, 1}, {960.f - 177.7778f, 540.f - 88.8889f}, {355.5556f, 177.7778f}},
    {"landscape_match_height", {1920, 1080}, Canvas::ScaleMatch::Height, 1.f, {.5f, .5f}, {.5f, .5f}, {.5f, .5f},
     {0, 0}, {200, 100}, {1, 1}, {903.75f, 511.875f}, {112.5f, 56.25f}},
    // A tall phone keeps scale 1 and gains height; stretched elements follow the real edges.
    {"tall_phone_stretch_with_inset", {1080, 2340}, Canvas::ScaleMatch::Expand, 1.f, {0, 0}, {1, 1}, {.5f, .5f},
     {0, 0}, {-40, -40}, {1, 1}, {20, 20}, {1040, 2300}},
    {"top_right_corner_pivot", {540, 960}, Canvas::ScaleMatch::Expand, 1.f, {1, 1}, {1, 1}, {1, 1}, {-20, -30},
     {100, 50}, {1, 1}, {480, 920}, {50, 25}},
    {"top_bar_stretched_horizontally", {1080, 1920}, Canvas::ScaleMatch::Expand, 1.f, {0, 1}, {1, 1}, {.5f, 1},
     {0, -10}, {-100, 40}, {1, 1}, {50, 1870}, {980, 40}},
    {"scaled_about_bottom_left_pivot", {1080, 1920}, Canvas::ScaleMatch::Expand, 1.f, {.5f, .5f}, {.5f, .5f},
     {0, 0}, {0, 0}, {200, 100}, {.5f, .5f}, {540, 960}, {100, 50}},
    {"scaled_about_centre_pivot", {1080, 1920}, Canvas::ScaleMatch::Expand, 1.f, {.5f, .5f}, {.5f, .5f},
     {.5f, .5f}, {0, 0}, {200, 100}, {2, 1}, {340, 910}, {400, 100}},
    // A panel half-way through scaling in carries its children with it.
    {"parent_scaled_stretch_child", {1080, 1920}, Canvas::ScaleMatch::Expand, .5f, {0, 0}, {1, 1}, {.5f, .5f},
     {0, 0}, {0, 0}, {1, 1}, {270, 480}, {540, 960}},
    {"parent_scaled_corner_child", {1080, 1920}, Canvas::ScaleMatch::Expand, .5f, {1, 1}, {1, 1}, {1, 1}, {0, 0},
     {100, 100}, {1, 1}, {760, 1390}, {50, 50}},
    {"parent_and_child_scaled", {540, 960}, Canvas::ScaleMatch::Expand, 2.f, {.5f, .5f}, {.5f, .5f}, {.5f, .5f},
     {100, 0}, {100, 100}, {.5f, .5f}, {345, 455}, {50, 50}},
};
// clang-format on

class UiLayoutTableTest : public uitest::UiTest, public ::testing::WithParamInterface<LayoutCase> {};

// Builds canvas, parent and element from the row and compares the result in pixels. For
// parent_and_child_scaled the canvas scale is 0.5 and the parent's is 2, so the offset of 100
// units stays 100 pixels and the pivot lands at (370, 480). The size is 100 * 0.5 * 2 * 0.5 = 50,
// which puts the minimum at (345, 455).
TEST_P(UiLayoutTableTest, ElementLandsOnItsScreenRectangle) {
    const LayoutCase& c = GetParam();
    Screen::SetSize(c.screen.x, c.screen.y);
    Canvas* canvas = uitest::MakeCanvas("canvas");
    canvas->match = c.match;
    GameObject* parent = uitest::MakeFullPanel("parent", canvas);
    // The panel fills the canvas, so its scale pulls everything towards the screen centre: at 0.5
    // a 1080 wide child shrinks to 540 and starts at 270.
    parent->transform()->SetLocalScale(glm::vec3(c.parentScale, c.parentScale, 1.f));
    GameObject* go = GameObject::Create("element", parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = c.anchorMin;
    rt->anchorMax = c.anchorMax;
    rt->pivot = c.pivot;
    rt->anchoredPosition = c.anchoredPosition;
    rt->sizeDelta = c.sizeDelta;
    go->transform()->SetLocalScale(glm::vec3(c.localScale, 1.f));
    // The Image gives the element something to draw. The parent panel has none, which is why the
    // draw list below must hold exactly one item.
    go->AddComponent<Image>();

    const Rect r = rt->screenRect();
    // The tolerance covers expected values rounded to four decimals, such as 200 * 1920 / 1080 =
    // 355.5556.
    EXPECT_NEAR(r.min.x, c.expectMin.x, 1e-3f);
    EXPECT_NEAR(r.min.y, c.expectMin.y, 1e-3f);
    EXPECT_NEAR(r.size.x, c.expectSize.x, 1e-3f);
    EXPECT_NEAR(r.size.y, c.expectSize.y, 1e-3f);

    // The renderer is handed the very same rectangle.
    const std::vector<UiDrawItem> items = UiDrawList::Build();
    // This has to be an ASSERT: with an empty list the checks that follow would index past its
    // end.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0].rect.min.x, r.min.x, 1e-3f);
    EXPECT_NEAR(items[0].rect.min.y, r.min.y, 1e-3f);
    EXPECT_NEAR(items[0].rect.size.x, r.size.x, 1e-3f);
    EXPECT_NEAR(items[0].rect.size.y, r.size.y, 1e-3f);
}

// The row's name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UiLayoutTableTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiLayoutTest, ScaleFactorFollowsTheScreenAndSurvivesABrokenReference) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Screen::SetSize(1080, 1920);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.f);
    Screen::SetSize(2160, 3840);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.f);
    EXPECT_FLOAT_EQ(canvas->sizeInUnits().x, 1080.f);
    // The screen is still 2160x3840 here, so the expected 1 is a fallback for a reference side of
    // zero and not a ratio; the height alone would give 2.
    canvas->referenceResolution = {0.f, 1920.f};
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.f);
}

// The same RectTransform is read before and after the resize with no engine frame between, so the
// rectangle has to follow the current screen size at the time of the call.
TEST_F(UiLayoutTest, ResizingTheScreenMovesAnchoredElementsWithoutRebuilding) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* go = GameObject::Create("coins", canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    // With anchors and pivot all at (1, 1) and no offset, the element's top-right corner is the
    // canvas's own, so max() must equal the screen size.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1.f, 1.f};
    rt->sizeDelta = {100.f, 100.f};
    EXPECT_EQ(rt->screenRect().max(), glm::vec2(1080.f, 1920.f));
    Screen::SetSize(1080, 2400);
    EXPECT_EQ(rt->screenRect().max(), glm::vec2(1080.f, 2400.f));
}

// A bottom strip taken by an overlay (the ad banner) lifts what is anchored to the bottom of the
// canvases under it, in pixels whatever the scale, and leaves the canvases over it alone.
TEST_F(UiLayoutTest, ABottomInsetLiftsTheCanvasesBelowItsOrderOnly) {
    Screen::SetSize(540, 960);
    Canvas* under = uitest::MakeCanvas("menu");
    Canvas* over = uitest::MakeCanvas("cover");
    over->sortingOrder = 900;
    auto bottomButton = [](Canvas* canvas) {
        auto* rt = GameObject::Create("button", canvas->transform())->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {.5f, 0.f};
        rt->sizeDelta = {200.f, 100.f};
        return rt;
    };
    RectTransform* lifted = bottomButton(under);
    RectTransform* kept = bottomButton(over);
    EXPECT_FLOAT_EQ(lifted->screenRect().min.y, 0.f);
    Canvas::SetBottomInset(50.f, 890);
    EXPECT_FLOAT_EQ(lifted->screenRect().min.y, 50.f);
    EXPECT_FLOAT_EQ(kept->screenRect().min.y, 0.f);
    auto* keepsItsPlace = GameObject::Create("shop", under->transform());
    keepsItsPlace->AddComponent<IgnoresBottomInset>();
    auto* shopRt = keepsItsPlace->AddComponent<RectTransform>();
    shopRt->anchorMin = {0.f, 0.f};
    shopRt->anchorMax = {1.f, 1.f};
    shopRt->sizeDelta = {0.f, 0.f};
    EXPECT_FLOAT_EQ(shopRt->screenRect().min.y, 0.f) << "a screen that opts out takes the whole canvas";
    Screen::SetSize(1080, 1920);
    EXPECT_FLOAT_EQ(lifted->screenRect().min.y, 50.f) << "the strip is pixels, not reference units";
    Canvas::SetBottomInset(0.f, 890);
    EXPECT_FLOAT_EQ(lifted->screenRect().min.y, 0.f);
}

// Without a canvas above it there is no scale to apply. The size must then be zero; the position
// is left unchecked.
TEST_F(UiLayoutTest, ElementOutsideAnyCanvasHasNoScreenRectangle) {
    GameObject* go = GameObject::Create("loose");
    auto* rt = go->AddComponent<RectTransform>();
    const Rect r = rt->screenRect();
    EXPECT_EQ(r.size, glm::vec2(0.f));
}

// The child stretches over the panel that carries the inner canvas, not over the screen: a 400
// pixel panel centred at (540, 960) starts at (340, 760).
TEST_F(UiLayoutTest, NestedCanvasIsLaidOutInsideItsOuterCanvas) {
    Canvas* outer = uitest::MakeCanvas("outer");
    GameObject* panel = uitest::MakeElement("panel", outer, {540, 960}, {400, 400});
    auto* inner = panel->AddComponent<Canvas>();
    inner->sortingOrder = 50;
    GameObject* child = GameObject::Create("child", panel->transform());
    child->AddComponent<RectTransform>()->Stretch();
    const Rect r = child->GetComponent<RectTransform>()->screenRect();
    EXPECT_EQ(r.min, glm::vec2(340.f, 760.f));
    EXPECT_EQ(r.size, glm::vec2(400.f, 400.f));
    EXPECT_FALSE(inner->isRootCanvas());
    // The search for the root has to go past the nearer inner canvas and end at the outermost one.
    EXPECT_EQ(Canvas::RootOf(child->transform()), outer);
}

struct TurnCase {
    const char* name;
    glm::vec2 pivot;
    float degrees;        // the element's own turn, counterclockwise
    float parentDegrees;  // a 400x400 parent centred at (540, 960), turned about its centre
    glm::vec2 parentScale;
    // The element: 200x100, anchored at the parent's centre with its pivot there.
    glm::vec2 expectCorners[4];  // bottom-left, bottom-right, top-right, top-left of the element
};

// clang-format off
const TurnCase kTurnCases[] = {
    {"unturned", {.5f, .5f}, 0.f, 0.f, {1, 1}, {{440, 910}, {640, 910}, {640, 1010}, {440, 1010}}},
    {"quarter_about_centre", {.5f, .5f}, 90.f, 0.f, {1, 1}, {{590, 860}, {590, 1060}, {490, 1060}, {490, 860}}},
    {"half_about_centre", {.5f, .5f}, 180.f, 0.f, {1, 1}, {{640, 1010}, {440, 1010}, {440, 910}, {640, 910}}},
    // About its bottom-left corner, which stays put.
    {"quarter_about_corner", {0, 0}, 90.f, 0.f, {1, 1}, {{540, 960}, {540, 1160}, {440, 1160}, {440, 960}}},
    {"clockwise_eighth_about_corner", {0, 0}, -45.f, 0.f, {1, 1},
     {{540, 960}, {681.4214f, 818.5786f}, {752.1320f, 889.2893f}, {610.7107f, 1030.7107f}}},
    // A child rides its parent's turn: anchored at the centre with a corner pivot, it swings round.
    {"child_of_turned_parent", {0, 0}, 0.f, 90.f, {1, 1}, {{540, 960}, {540, 1160}, {440, 1160}, {440, 960}}},
    {"turns_add_up", {.5f, .5f}, 45.f, 45.f, {1, 1}, {{590, 860}, {590, 1060}, {490, 1060}, {490, 860}}},
    {"scaled_parent_turned_child", {0, 0}, 90.f, 0.f, {2, 2}, {{540, 960}, {540, 1360}, {340, 1360}, {340, 960}}},
};
// clang-format on

class UiTurnTableTest : public uitest::UiTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(UiTurnTableTest, TurnedRectangleCornersAndBounds) {
    const TurnCase& c = GetParam();
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* parent = uitest::MakeElement("parent", canvas, {540, 960}, {400, 400});
    parent->transform()->SetLocalEulerAngles({0.f, 0.f, c.parentDegrees});
    parent->transform()->SetLocalScale(glm::vec3(c.parentScale, 1.f));
    GameObject* go = GameObject::Create("element", parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->pivot = c.pivot;
    rt->sizeDelta = {200.f, 100.f};
    go->transform()->SetLocalEulerAngles({0.f, 0.f, c.degrees});
    go->AddComponent<Image>();

    UiNode node;
    ASSERT_TRUE(UiLayout::Resolve(go->transform(), node));
    const auto corners = node.Corners();
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, c.expectCorners[i].x, 1e-2f) << "corner " << i;
        EXPECT_NEAR(corners[i].y, c.expectCorners[i].y, 1e-2f) << "corner " << i;
        lo = glm::min(lo, c.expectCorners[i]);
        hi = glm::max(hi, c.expectCorners[i]);
    }
    // The screen rectangle other code places things by is the turned corners' bounds.
    const Rect r = rt->screenRect();
    EXPECT_NEAR(r.min.x, lo.x, 1e-2f);
    EXPECT_NEAR(r.min.y, lo.y, 1e-2f);
    EXPECT_NEAR(r.max().x, hi.x, 1e-2f);
    EXPECT_NEAR(r.max().y, hi.y, 1e-2f);

    // The renderer gets the unturned rectangle about the same centre, and the whole turn.
    const std::vector<UiDrawItem> items = UiDrawList::Build();
    ASSERT_EQ(items.size(), 1u);
    const glm::vec2 centre = (c.expectCorners[0] + c.expectCorners[2]) * 0.5f;
    EXPECT_NEAR(items[0].rect.center().x, centre.x, 1e-2f);
    EXPECT_NEAR(items[0].rect.center().y, centre.y, 1e-2f);
    EXPECT_NEAR(items[0].rect.size.x, 200.f * c.parentScale.x, 1e-2f);
    EXPECT_NEAR(items[0].rect.size.y, 100.f * c.parentScale.y, 1e-2f);
    const float turn = glm::radians(c.degrees + c.parentDegrees);
    EXPECT_NEAR(std::cos(items[0].angle), std::cos(turn), 1e-4f);
    EXPECT_NEAR(std::sin(items[0].angle), std::sin(turn), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, UiTurnTableTest, ::testing::ValuesIn(kTurnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiLayoutTest, TurnedButtonTakesPressesInsideItsTurnedShapeOnly) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    int clicks = 0;
    // A long thin bar turned 45 degrees: its bounds are a big square, mostly empty.
    Button* bar = uitest::MakeButton("bar", canvas, {540, 960}, {600, 60}, &clicks);
    bar->transform()->SetLocalEulerAngles({0.f, 0.f, 45.f});
    const float d = 200.f / std::sqrt(2.f);
    EXPECT_EQ(EventSystem::HitTest({540.f + d, 960.f + d}).handler, bar);  // along the bar
    EXPECT_EQ(EventSystem::HitTest({540.f - d, 960.f - d}).handler, bar);
    // Inside the bounds, off the bar: the unturned bar lay here, and the empty corners of the bounds.
    EXPECT_FALSE(EventSystem::HitTest({540.f + 200.f, 960.f}));
    EXPECT_FALSE(EventSystem::HitTest({540.f + d, 960.f - d}));

    uitest::Tap({540.f + d, 960.f + d});
    EXPECT_EQ(clicks, 1);
    uitest::Tap({540.f + 200.f, 960.f});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiLayoutTest, ButtonUnderATurnedParentIsHitWhereItIsDrawn) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* wheel = uitest::MakeElement("wheel", canvas, {540, 960}, {400, 400});
    wheel->transform()->SetLocalEulerAngles({0.f, 0.f, 90.f});
    // 150 to the right of the wheel's centre before the turn: straight above it after.
    GameObject* go = GameObject::Create("knob", wheel->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchoredPosition = {150.f, 0.f};
    rt->sizeDelta = {60.f, 60.f};
    go->AddComponent<Image>();
    auto* knob = go->AddComponent<Button>();
    EXPECT_EQ(EventSystem::HitTest({540.f, 960.f + 150.f}).handler, knob);
    EXPECT_NE(EventSystem::HitTest({540.f + 150.f, 960.f}).handler, knob);
}

}  // namespace
