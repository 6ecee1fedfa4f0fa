// Level-complete animation timing and press feedback.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "game_flow/AnimatedElement.h"
#include "platform/input/Input.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace {

using Quillo::UIAnimator;

// Plays the level-complete sequence and the button press in steps of 10 ms and samples positions
// and scales at chosen times. The sequence starts with SetLevelComplete on a built HUD. It brings
// the ribbon down, then grows the title, the stars one after another and the next button. The
// helpers read the scales of those parts, and Seconds moves the clock forward.
class HudAnimationTest : public gftest::HudTest {
  protected:
    UIAnimator* Animator() { return engine::FindObjectOfType<UIAnimator>(); }
    static float Scale(const engine::Ref<engine::RectTransform>& rt) {
        return rt->transform()->localScale().x;
    }
    // Each child of the container is a slot, and the star that grows is the slot's first child.
    static float StarScale(UIAnimator* a, int i) {
        return a->starsContainer->transform()->GetChild(i)->GetChild(0)->localScale().x;
    }
    static constexpr float kDt = 0.01f;
    // Rounded to the nearest step, since a division such as 0.52 / 0.01 may fall just short of 52.
    static void Seconds(float s) { Frames(static_cast<int>(s / kDt + 0.5f), kDt); }
};

TEST_F(HudAnimationTest, RibbonTitleStarsThenButtonOnSchedule) {
    auto* ui = gftest::BuildHudScene(false);
    Frames(1);
    UIAnimator* a = Animator();
    // The place the ribbon has when the sequence starts is where it comes to rest; it is first
    // lifted by 250, from 800 to 1050.
    a->topRibbon->anchoredPosition = {0.f, 800.f};
    ui->SetLevelComplete(3);
    EXPECT_EQ(a->topRibbon->anchoredPosition, glm::vec2(0.f, 1050.f));
    EXPECT_EQ(Scale(a->levelCompleteTextContainer), 0.f);
    EXPECT_EQ(Scale(a->nextButton), 0.f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(StarScale(a, i), 0.f);

    // The samples add up: this one is at 0.52 s, the next at 0.82 s, and the last at 1.74 s.
    Seconds(0.52f);
    EXPECT_NEAR(a->topRibbon->anchoredPosition.y, 800.f, 1e-3f);
    EXPECT_EQ(Scale(a->nextButton), 0.f);
    Seconds(0.3f);
    EXPECT_NEAR(Scale(a->levelCompleteTextContainer), 1.f, 1e-4f);
    // The title is finished while the second star has not begun.
    EXPECT_EQ(StarScale(a, 1), 0.f);
    Seconds(0.5f);  // 1.32 s: two stars done, the third growing, the button not yet
    EXPECT_NEAR(StarScale(a, 0), 1.f, 1e-4f);
    EXPECT_NEAR(StarScale(a, 1), 1.f, 1e-4f);
    EXPECT_EQ(Scale(a->nextButton), 0.f);
    Seconds(0.12f);  // 1.44 s: the button has started
    EXPECT_GT(Scale(a->nextButton), 0.f);
    Seconds(0.3f);
    EXPECT_NEAR(Scale(a->nextButton), 1.f, 1e-4f);
    EXPECT_NEAR(StarScale(a, 2), 1.f, 1e-4f);
}

TEST_F(HudAnimationTest, SpringOvershootsBeforeSettling) {
    auto* ui = gftest::BuildHudScene(false);
    Frames(1);
    UIAnimator* a = Animator();
    ui->SetLevelComplete(3);
    Seconds(0.5f);
    float peak = 0.f;
    // Watches each step from 0.5 s to 0.8 s, because the overshoot is short and a single sample
    // could miss it.
    for (int i = 0; i < 30; ++i) {
        Frames(1, kDt);
        peak = std::max(peak, Scale(a->levelCompleteTextContainer));
    }
    // One percent above full size is far more than rounding could give.
    EXPECT_GT(peak, 1.01f);
    EXPECT_NEAR(Scale(a->levelCompleteTextContainer), 1.f, 1e-4f);
}

TEST_F(HudAnimationTest, RestartMidAnimationKeepsTheRibbonRestingPlace) {
    auto* ui = gftest::BuildHudScene(false);
    Frames(1);
    UIAnimator* a = Animator();
    a->topRibbon->anchoredPosition = {0.f, 800.f};
    ui->SetLevelComplete(3);
    Seconds(0.2f);  // ribbon on its way down
    ui->SetLevelComplete(3);
    // Had the restart taken the ribbon's place in mid-air as its rest, say 900, it would begin at
    // 1150 and stop at 900.
    EXPECT_EQ(a->topRibbon->anchoredPosition, glm::vec2(0.f, 1050.f));
    Seconds(2.f);
    EXPECT_NEAR(a->topRibbon->anchoredPosition.y, 800.f, 1e-3f);
    EXPECT_NEAR(Scale(a->nextButton), 1.f, 1e-4f);
}

TEST_F(HudAnimationTest, MoreStarsThanSlotsDoesNotCrash) {
    auto* ui = gftest::BuildHudScene(false);
    Frames(1);
    UIAnimator* a = Animator();
    // The other tests fill three slots; here two more stars are asked for, and the button at the
    // end must still appear.
    ui->SetLevelComplete(5);
    Seconds(3.f);
    EXPECT_NEAR(Scale(a->nextButton), 1.f, 1e-4f);
}

TEST_F(HudAnimationTest, PressOnTheElementShrinksReleaseRestores) {
    // Screen and canvas have the same size, so pointer positions are canvas pixels. The centred
    // button covers 390 to 690 across and 860 to 1060 up; 540, 960 hits it and 100, 100 does not.
    engine::Screen::SetSize(1080, 1920);
    auto* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::RectTransform>()->sizeDelta = {1080.f, 1920.f};
    auto* go = engine::GameObject::Create("Button", canvas->transform());
    go->AddComponent<engine::RectTransform>()->sizeDelta = {300.f, 200.f};  // centred
    go->AddComponent<engine::Image>();
    auto* button = go->AddComponent<engine::Button>();
    int clicks = 0;
    button->onClick.Connect([&] { ++clicks; });
    auto* el = go->AddComponent<Quillo::AnimatedElement>();
    // A linear tenth of a second from 1 to 0.9 changes the scale by 0.01 per step, so half the
    // time gives 0.95. The tolerance below allows for one step.
    el->duration = 0.1f;
    el->tweenType = engine::Ease::Linear;
    Frames(1);

    engine::Input::InjectPointerDown({540, 960});
    Frames(1, kDt);
    Seconds(0.05f);
    EXPECT_NEAR(go->transform()->localScale().x, 0.95f, 0.01f);
    Seconds(0.06f);
    // An exact comparison: once its time is over the tween sits on its end value.
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(0.9f));
    engine::Input::InjectPointerUp({540, 960});
    Frames(1, kDt);
    Seconds(0.12f);
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(1.f));
    EXPECT_EQ(clicks, 1);  // the button still gets its click

    engine::Input::InjectPointerDown({100, 100});  // elsewhere: no reaction
    Frames(3, kDt);
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(1.f));
    engine::Input::InjectPointerUp({100, 100});
    Frames(1, kDt);

    engine::Input::InjectPointerDown({540, 960});
    Seconds(0.12f);
    // Restored within the call, as the check below runs without another frame.
    go->SetActive(false);  // hidden while pressed: comes back at full size
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(1.f));
}

}  // namespace
