// Pointer dispatch: what counts as a click, what blocks it, groups, canvas order, inactive
// elements, and presses whose target changes or vanishes mid-gesture.
#include <gtest/gtest.h>

#include <vector>

#include "UiScene.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/PointerTarget.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"

using namespace engine;
using uitest::Down;
using uitest::Move;
using uitest::Tap;
using uitest::Up;

namespace {

// Builds small canvases, moves an injected pointer over them and checks who takes the hit and what
// follows for clicks, presses, drags and tints. Tests read counters that the buttons increment, or
// query EventSystem directly. A hit names the front graphic separately from the handler that would
// react to it, which is how a plain image can block a button. The press is state kept by
// EventSystem between frames, so the order of Down, Move, Up and Tick matters in the gesture
// tests. Two parameterised fixtures run one body over a table of cases.
class EventSystemTest : public uitest::UiTest {};

// Most buttons sit here, so overlapping elements compete for the same point. A 200 by 120 button
// centred here covers x 440 to 640 and y 900 to 1020.
constexpr glm::vec2 kCentre{540.f, 960.f};

TEST_F(EventSystemTest, ClickNeedsPressAndReleaseOnTheSameButton) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("play", canvas, kCentre, {200, 120}, &clicks);

    Down(kCentre);
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(clicks, 0) << "a press alone is not a click";
    // The release lands at (630, 1010), away from the press point but inside the button. A click
    // depends on the element under the pointer, not on the pointer staying still.
    Up(kCentre + glm::vec2(90.f, 50.f));  // still inside
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(clicks, 1);

    // A tap whose down and up land in the same frame is a click too.
    Input::InjectPointerDown(kCentre);
    // Both events are queued before the single Tick, so the frame has to process them in order.
    // Looking only at the pointer's state at the end of the frame would miss this tap.
    Input::InjectPointerUp(kCentre);
    uitest::Tick();
    EXPECT_EQ(clicks, 2);

    // Holding without releasing clicks nothing more.
    Down(kCentre);
    uitest::Tick();
    uitest::Tick();
    EXPECT_EQ(clicks, 2);
    Up(kCentre);
    EXPECT_EQ(clicks, 3);
}

TEST_F(EventSystemTest, DragLeavingTheButtonCancelsTheClickEvenIfItComesBack) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("play", canvas, kCentre, {200, 120}, &clicks);

    Down(kCentre);
    Move(kCentre + glm::vec2(50.f, 0.f));
    EXPECT_TRUE(b->isPressed()) << "moving within the button keeps the press";
    // x is now 840, past the right edge at 640. Leaving ends the press for good, so the return to
    // the centre below does not revive it and the release finds nothing to click.
    Move(kCentre + glm::vec2(300.f, 0.f));
    EXPECT_FALSE(b->isPressed());
    Move(kCentre);
    Up(kCentre);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, PressAndReleaseOnDifferentButtonsClickNeither) {
    int a = 0, b = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    uitest::MakeButton("a", canvas, {300, 960}, {200, 120}, &a);
    uitest::MakeButton("b", canvas, {780, 960}, {200, 120}, &b);

    // Button a covers x 200 to 400 and b covers 680 to 880. The release is over b, but the press
    // belongs to a, so neither counts. The second gesture checks that a press on empty space
    // cannot turn into a click on b either.
    Down({300, 960});
    Up({780, 960});
    Down({540, 400});  // on nothing
    Up({780, 960});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// One setup of the covering panel. The three blocker flags are copied onto its image, its group
// and its object, and expectClick says whether the button underneath should still receive the tap.
struct BlockerCase {
    const char* name;
    bool blockerRaycastTarget;
    bool blockerGroupBlocks;
    bool blockerActive;
    bool expectClick;
};

class EventSystemBlockerTest : public uitest::UiTest, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(EventSystemBlockerTest, PanelOverAButtonTakesTheHitUnlessItLetsThePointerThrough) {
    const BlockerCase& c = GetParam();
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    uitest::MakeButton("play", canvas, kCentre, {200, 120}, &clicks);
    GameObject* overlay = uitest::MakeFullPanel("overlay", canvas);
    auto* dim = overlay->AddComponent<Image>();
    dim->color = {0.f, 0.f, 0.f, 0.5f};
    dim->raycastTarget = c.blockerRaycastTarget;
    // The image and the group each have their own switch, and the panel stops the pointer only if
    // both allow it. Turning off either one lets the tap reach the button.
    overlay->AddComponent<PanelGroup>()->blocksRaycasts = c.blockerGroupBlocks;
    overlay->SetActive(c.blockerActive);

    // Taken before the tap so that the hit describes the untouched scene. It is compared only in
    // the blocking case, where the panel's image is the graphic.
    const PointerHit hit = EventSystem::HitTest(kCentre);
    Tap(kCentre);
    EXPECT_EQ(clicks, c.expectClick ? 1 : 0);
    if (!c.expectClick) {
        EXPECT_EQ(hit.graphic, dim);
        // The panel has an image but no button, so the pointer stops at it and there is nothing to
        // press. The search must not continue to the button behind.
        EXPECT_EQ(hit.handler, nullptr);
    }
}

// The first row has all three switches on and blocks. Each later row turns off exactly one of
// them, so a failure points at a single switch.
const BlockerCase kBlockerCases[] = {
    {"opaque_panel_blocks", true, true, true, false},
    {"panel_not_a_raycast_target", false, true, true, true},
    {"group_lets_pointer_through", true, false, true, true},
    {"inactive_panel", true, true, false, true},
};

// The lambda makes the case name part of the test name. GoogleTest needs these to be unique and
// limited to letters, digits and underscores, so keep to that when adding rows.
INSTANTIATE_TEST_SUITE_P(Cases, EventSystemBlockerTest, ::testing::ValuesIn(kBlockerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two canvases overlap: a large button at order 0 behind a blocked button at order 1. Being
// non-interactable must stop the click without making the front button transparent to the pointer,
// or the tap would fall through and count in below.
TEST_F(EventSystemTest, NonInteractableGroupPassesNothingToItsButtonsOrBelow) {
    int below = 0, inside = 0;
    Canvas* back = uitest::MakeCanvas("back", 0);
    uitest::MakeButton("below", back, kCentre, {400, 400}, &below);
    Canvas* front = uitest::MakeCanvas("front", 1);
    GameObject* panel = uitest::MakeFullPanel("panel", front);
    auto* group = panel->AddComponent<PanelGroup>();
    group->interactable = false;
    GameObject* inner = uitest::MakeFullPanel("inner", panel->GetComponent<RectTransform>());
    inner->AddComponent<PanelGroup>();  // an interactable group inside cannot override the outer one
    Button* b =
        uitest::MakeButton("inside", inner->GetComponent<RectTransform>(), kCentre, {200, 120}, &inside);

    EXPECT_FALSE(b->IsInteractable());
    Tap(kCentre);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(below, 0);
    EXPECT_TRUE(EventSystem::HitTest(kCentre)) << "the group still takes the pointer";

    // The button shows its disabled tint on the next frame.
    EXPECT_EQ(b->targetGraphic->tint(), b->disabledColor);

    // Only the outer group changes. The inner group was interactable all along, so this shows the
    // outer one alone was holding the button back.
    group->interactable = true;
    Tap(kCentre);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(below, 0);
}

TEST_F(EventSystemTest, GroupIgnoringParentsIsInteractableInsideANonInteractableOne) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* panel = uitest::MakeFullPanel("panel", canvas);
    panel->AddComponent<PanelGroup>()->interactable = false;
    GameObject* island = uitest::MakeFullPanel("island", panel->GetComponent<RectTransform>());
    // This group stops the walk up through the parent groups, so its own settings decide. Without
    // the flag the panel's non-interactable group would still apply and the tap would count
    // nothing.
    island->AddComponent<PanelGroup>()->ignoreParentGroups = true;
    uitest::MakeButton("ok", island->GetComponent<RectTransform>(), kCentre, {200, 120}, &clicks);
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, DestroyedGroupNoLongerBlocksItsButtons) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* panel = uitest::MakeFullPanel("panel", canvas);
    auto* group = panel->AddComponent<PanelGroup>();
    group->interactable = false;
    Button* b = uitest::MakeButton("ok", panel->GetComponent<RectTransform>(), kCentre, {200, 120}, &clicks);
    EXPECT_FALSE(b->IsInteractable());
    // Only the group component is destroyed; the panel and the button stay, so b remains valid.
    // The check below runs without a Tick in between, so a button must not hold on to a stale
    // answer or to the removed group.
    DestroyImmediate(group);
    EXPECT_TRUE(b->IsInteractable());
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ButtonTurnedNonInteractableWhileHeldDoesNotClick) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("play", canvas, kCentre, {200, 120}, &clicks);
    Down(kCentre);
    // The press was accepted while the button was still interactable. The release is over the same
    // button, so only a check made after the press can refuse this click.
    b->interactable = false;
    Up(kCentre);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, LabelOnAButtonPressesTheButton) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("play", canvas, kCentre, {300, 150}, &clicks);
    GameObject* label = GameObject::Create("label", b->transform());
    // Stretched over the whole button, the label becomes the front graphic wherever the button is
    // touched. The handler must therefore be looked up through the label's parents, or text would
    // make buttons dead.
    label->AddComponent<RectTransform>()->Stretch();
    auto* text = label->AddComponent<Text>();
    text->text = "Play";

    const PointerHit hit = EventSystem::HitTest(kCentre);
    EXPECT_EQ(hit.graphic, text);
    EXPECT_EQ(hit.handler, b);
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, HigherSortingOrderTakesTheHitWhateverTheCreationOrder) {
    int first = 0, second = 0;
    Canvas* a = uitest::MakeCanvas("a", 5);
    uitest::MakeButton("first", a, kCentre, {200, 120}, &first);
    Canvas* b = uitest::MakeCanvas("b", 2);
    uitest::MakeButton("second", b, kCentre, {200, 120}, &second);

    Tap(kCentre);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // The order is a plain field written while the canvas is live, and the next tap must respect
    // it: 9 now beats 5. Sorting canvases only when they are created would break this.
    b->sortingOrder = 9;
    Tap(kCentre);
    EXPECT_EQ(second, 1);

    // Equal orders: the canvas created later draws on top, so it is hit first.
    a->sortingOrder = 9;
    Tap(kCentre);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(first, 1);

    // A disabled canvas neither draws nor takes the pointer.
    b->SetEnabled(false);
    Tap(kCentre);
    EXPECT_EQ(first, 2);
}

// Drawing order inside a canvas decides hits: a child is above its parent, and a later sibling is
// above an earlier one together with that sibling's children.
TEST_F(EventSystemTest, WithinACanvasLaterSiblingsAndChildrenAreOnTop) {
    int early = 0, late = 0, child = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* e = uitest::MakeButton("early", canvas, kCentre, {400, 400}, &early);
    uitest::MakeButton("late", canvas, kCentre + glm::vec2(150.f, 0.f), {200, 200}, &late);
    // A child of the early button (565..715 wide); the late sibling (590..790) still covers it.
    uitest::MakeButton("child", e, {300, 200}, {150, 150}, &child);

    // The early button covers x 340 to 740 and y 760 to 1160. At x 650 all three overlap and late
    // wins; 575 is left of late's edge at 590, so the child wins; (360, 1140) is outside both
    // smaller buttons.
    Tap({650, 960});   // early, child and late overlap here
    Tap({575, 960});   // early and its child
    Tap({360, 1140});  // early only
    EXPECT_EQ(late, 1);
    EXPECT_EQ(child, 1);
    EXPECT_EQ(early, 1);

    // Moving the early button to the end carries its child along, so at x 650 the child is now
    // above late.
    e->transform()->SetAsLastSibling();
    Tap({650, 960});
    EXPECT_EQ(child, 2);
    EXPECT_EQ(late, 1);
}

// One way of taking the top button out of play. A plain function pointer is enough because the
// lambdas in the table capture nothing.
struct InactiveCase {
    const char* name;
    void (*disable)(Button* top);
};

class EventSystemInactiveTest : public uitest::UiTest, public ::testing::WithParamInterface<InactiveCase> {};

TEST_P(EventSystemInactiveTest, SwitchedOffElementsAreNotHit) {
    int top = 0, beneath = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    uitest::MakeButton("beneath", canvas, kCentre, {400, 400}, &beneath);
    // The holder has no graphic of its own, so it does not take the tap. It exists so that two of
    // the cases can switch off or shrink the button's parent instead of the button.
    GameObject* holder = uitest::MakeFullPanel("holder", canvas);
    Button* b = uitest::MakeButton("top", holder->GetComponent<RectTransform>(), kCentre, {200, 120}, &top);
    // After this call b may point to a destroyed button, as in the last case, so the rest of the
    // test reads only the counters.
    GetParam().disable(b);

    Tap(kCentre);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(beneath, 1);
}

const InactiveCase kInactiveCases[] = {
    {"object_inactive", [](Button* b) { b->gameObject()->SetActive(false); }},
    {"parent_inactive", [](Button* b) { b->transform()->parent()->gameObject()->SetActive(false); }},
    {"image_disabled", [](Button* b) { b->gameObject()->GetComponent<Image>()->SetEnabled(false); }},
    {"scaled_to_nothing", [](Button* b) { b->transform()->parent()->SetLocalScale(glm::vec3(0.f)); }},
    {"destroyed", [](Button* b) { DestroyImmediate(b->gameObject()); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventSystemInactiveTest, ::testing::ValuesIn(kInactiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventSystemTest, DisabledButtonComponentStillBlocksWithItsImage) {
    int top = 0, beneath = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    uitest::MakeButton("beneath", canvas, kCentre, {400, 400}, &beneath);
    Button* b = uitest::MakeButton("top", canvas, kCentre, {200, 120}, &top);
    // Only the button component goes off. Its image still takes the hit, so neither counter moves,
    // unlike the case where the image is disabled and the tap reaches the button beneath.
    b->SetEnabled(false);
    Tap(kCentre);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(beneath, 0);
}

TEST_F(EventSystemTest, ButtonGoingAwayMidPressIsDroppedSafely) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("play", canvas, kCentre, {200, 120}, &clicks);
    Down(kCentre);
    b->gameObject()->SetActive(false);
    // No frame runs between the deactivation and this check, so the press has to be dropped by the
    // deactivation itself and not at the next Tick.
    EXPECT_EQ(EventSystem::pressTarget(), nullptr);
    // Reactivated before the release, the button is under the pointer again. Only the lost press
    // keeps this from being a click.
    b->gameObject()->SetActive(true);
    Up(kCentre);
    EXPECT_EQ(clicks, 0) << "the press was lost with the deactivation";

    Down(kCentre);
    // The second half destroys the held button and lets a frame pass before the release.
    // EventSystem must have let go of its pointer by then, and b must not be used from here on.
    Destroy(b->gameObject());
    uitest::Tick();
    Up(kCentre);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, ClickHandlerMayDestroyItsOwnButton) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("close", canvas, kCentre);
    GameObject* go = b->gameObject();
    int clicks = 0;
    b->onClick.Connect([go, &clicks] {
        // Counting comes before the destruction, because onClick belongs to the button and this
        // lambda may go with it. Likewise the dispatcher must not touch the button once the
        // handler returns.
        ++clicks;
        DestroyImmediate(go);
    });
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, PressedTintOnlyWhilePressedAndOver) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("play", canvas, kCentre);
    b->gameObject()->GetComponent<Image>()->color = {1.f, 0.5f, 0.f, 1.f};
    Down(kCentre);
    EXPECT_EQ(b->targetGraphic->tint(), b->pressedColor);
    // The designer's colour is left alone; the tint multiplies it.
    EXPECT_EQ(b->targetGraphic->color, glm::vec4(1.f, 0.5f, 0.f, 1.f));
    // The pointer is still held but off the button, so the tint returns to normal before any
    // release.
    Move({10, 10});
    EXPECT_EQ(b->targetGraphic->tint(), b->normalColor);
    Up({10, 10});
}

TEST_F(EventSystemTest, PointerTargetGetsPressDragAndReleaseAnywhere) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* pad = uitest::MakeFullPanel("pad", canvas);
    // The pad needs a graphic to be hit at all. Zero alpha hides the image without stopping it
    // from taking the pointer.
    pad->AddComponent<Image>()->color = {0, 0, 0, 0};
    auto* target = pad->AddComponent<PointerTarget>();
    std::vector<std::string> log;
    target->onPointerDown.Connect([&](glm::vec2 p) { log.push_back("down " + std::to_string(int(p.x))); });
    target->onDrag.Connect([&](glm::vec2 p) { log.push_back("drag " + std::to_string(int(p.x))); });
    target->onPointerUp.Connect([&](glm::vec2 p) { log.push_back("up " + std::to_string(int(p.x))); });

    Down({100, 500});
    uitest::Tick();  // held still: no drag
    Move({200, 500});
    Move({2000, 500});  // off screen, still the same press
    Up({2000, 500});
    // The whole log is compared, so extra events fail too: one drag per actual move, and none for
    // the still frame or for the release at the last position.
    EXPECT_EQ(log, (std::vector<std::string>{"down 100", "drag 200", "drag 2000", "up 2000"}));
}

// The two queries answer different questions. One follows the pointer's current position, while
// the other remembers where the press began and lasts until the release.
TEST_F(EventSystemTest, PointerOverUiAndPressOnUi) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    uitest::MakeButton("play", canvas, kCentre);
    Move({10, 10});
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    Down(kCentre);
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
    EXPECT_TRUE(EventSystem::isPressOnUI());
    Move({10, 10});
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    EXPECT_TRUE(EventSystem::isPressOnUI()) << "the press began on the button";
    Up({10, 10});
    EXPECT_FALSE(EventSystem::isPressOnUI());
}

TEST_F(EventSystemTest, MaskClipsHitsToItsRectangle) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    // The viewport covers y 860 to 1060. The row is placed from the viewport's lower left corner,
    // so it is centred on y 860 and covers 800 to 920. The tap at 820 is on the row but outside
    // the mask; the one at 900 is inside both.
    GameObject* viewport = uitest::MakeElement("viewport", canvas, kCentre, {400, 200});
    viewport->AddComponent<RectMask>();
    // A list row hanging below the viewport's bottom edge.
    uitest::MakeButton("row", viewport->GetComponent<RectTransform>(), {200, 0}, {400, 120}, &clicks);
    Tap({540, 960 - 100 - 40});  // the part outside the mask
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(EventSystem::HitTest({540, 960 - 100 - 40}));
    Tap({540, 960 - 100 + 40});  // the visible part
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, DisabledEventSystemDeliversNothingAndCancelsAHeldPress) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Button* b = uitest::MakeButton("play", canvas, kCentre, {200, 120}, &clicks);
    Down(kCentre);
    EventSystem::enabled = false;
    // A frame has to run for the held press to be cancelled; the flag is a plain static field.
    uitest::Tick();
    EXPECT_FALSE(b->isPressed());
    Up(kCentre);
    Tap(kCentre);
    EXPECT_EQ(clicks, 0);
    // Turned back on to show that nothing from the disabled period is replayed: the count ends at
    // 1, from the last tap alone.
    EventSystem::enabled = true;
    Tap(kCentre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ScalingPanelIsHitWhereItIsDrawn) {
    int clicks = 0;
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* panel = uitest::MakeFullPanel("panel", canvas);
    panel->transform()->SetLocalScale(glm::vec3(0.5f));
    // 400 wide at full size, so 200 wide (440..640) while the panel is at half scale.
    uitest::MakeButton("ok", panel->GetComponent<RectTransform>(), kCentre, {400, 120}, &clicks);
    // x 700 lies inside the full-size button, which would cover 340 to 740, but outside the scaled
    // one. A hit test that ignored the panel's scale would click here.
    Tap({700, 960});
    EXPECT_EQ(clicks, 0);
    Tap({630, 960});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
