// The built interface's look where it can break: the coin pill sized to its amount on one line,
// the settings switches following the saved value and a press, the colour wheel's spin ending
// with the picked sector under its pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/PlayerPrefsManager.h"
#include "game_flow/SoundsButton.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/UiDrawList.h"
#include "scene/GameSceneFixture.h"
#include "scene/SceneSettings.h"
#include "squad/ColorWheel.h"
#include "squad/SquadDetection.h"

namespace scenetest {
namespace {

using HudLookTest = SavedGameSceneTest;

engine::GameObject* ChildNamed(engine::Transform* t, const std::string& name) {
    if (t->gameObject()->name == name) return t->gameObject();
    for (engine::Transform* c : t->children())
        if (engine::GameObject* found = ChildNamed(c, name)) return found;
    return nullptr;
}

engine::Rect RectOf(const engine::Transform* t) {
    engine::UiNode node;
    return t && engine::UiLayout::Resolve(t, node) ? node.screenRect : engine::Rect{};
}

TEST_F(HudLookTest, CoinPillGrowsWithTheAmountAndKeepsItOnOneLine) {
    const tumbleguard::HudLook look;
    float lastWidth = 0.f;
    for (int coins : {0, 999, 99999, 9999999, 999999999}) {
        engine::PlayerPrefs::SetInt(Quillo::PlayerPrefsManager::COINSKEY, coins);
        Build();
        engine::Text* amount = Quillo::UIManager::instance->menuCoinsText.Get();
        ASSERT_NE(amount, nullptr);
        const engine::Rect pill = RectOf(amount->transform()->parent());
        const engine::Rect text = RectOf(amount->transform());
        const engine::Rect icon = RectOf(ChildNamed(amount->transform()->parent(), "CoinIcon")->transform());
        SCOPED_TRACE(amount->text);
        EXPECT_FALSE(amount->wrap);
        // The amount has the room it needs on one line, the icon stays inside the pill.
        EXPECT_GE(text.size.x + 1e-3f, engine::TextMeasure::Width(amount->text, amount->fontSize));
        EXPECT_GE(icon.min.x, pill.min.x);
        EXPECT_LE(icon.max().x, text.min.x);
        // Anchored by its right end to the corner: it grows leftwards, inside the screen.
        EXPECT_NEAR(pill.max().x, 1080.f - look.margin, 1e-3f);
        EXPECT_GE(pill.min.x, 0.f);
        if (coins > 999) {
            EXPECT_GT(pill.size.x, lastWidth);
        }
        lastWidth = pill.size.x;
    }
    EXPECT_EQ(Quillo::UIManager::instance->menuCoinsText->text, "999 999 999");
}

TEST_F(HudLookTest, CoinPillRefitsWhenTheBalanceChangesInPlay) {
    engine::PlayerPrefs::SetInt(Quillo::PlayerPrefsManager::COINSKEY, 5);
    Build();
    engine::Text* amount = Quillo::UIManager::instance->menuCoinsText.Get();
    const float before = RectOf(amount->transform()->parent()).size.x;
    Quillo::UIManager::AddCoins(9999999 - 5);
    Frames(1);
    EXPECT_EQ(amount->text, "9 999 999");
    const engine::Rect pill = RectOf(amount->transform()->parent());
    EXPECT_GT(pill.size.x, before);
    EXPECT_GE(RectOf(amount->transform()).size.x + 1e-3f,
              engine::TextMeasure::Width(amount->text, amount->fontSize));
}

struct SwitchState {
    float knobX;
    std::string mark;
};

engine::GameObject* FindNamed(const std::string& name) {
    for (const auto& go : engine::World::Objects())
        if (go && !go->isDestroying() && go->name == name) return go.get();
    return nullptr;
}

SwitchState SwitchOf(const std::string& row) {
    engine::GameObject* go = FindNamed(row);
    engine::GameObject* knob = go ? ChildNamed(go->transform(), "Knob") : nullptr;
    engine::GameObject* mark = go ? ChildNamed(go->transform(), "Mark") : nullptr;
    if (!knob || !mark) return {0.f, "missing"};
    return {knob->GetComponent<engine::RectTransform>()->anchoredPosition.x,
            mark->GetComponent<engine::Text>()->text};
}

struct SavedSwitches {
    const char* name;
    int soundsSaved;     // 0 = on
    int vibrationSaved;  // 0 = on
    bool soundOn, vibrationOn;
};

class HudSwitchTest : public SavedGameSceneTest, public ::testing::WithParamInterface<SavedSwitches> {};

TEST_P(HudSwitchTest, SwitchesShowTheSavedValueAndFollowAPress) {
    const SavedSwitches& c = GetParam();
    engine::PlayerPrefs::SetInt(Quillo::PlayerPrefsManager::SOUNDKEY, c.soundsSaved);
    engine::PlayerPrefs::SetInt("Vibration", c.vibrationSaved);
    Build();
    Tap("SettingsButton");
    Frames(30);
    const std::string check = "\u2713", cross = "\u00d7";
    const SwitchState sound = SwitchOf("SoundToggle"), vibration = SwitchOf("VibrationButton");
    EXPECT_EQ(sound.knobX > 0.f, c.soundOn);
    EXPECT_EQ(sound.mark, c.soundOn ? check : cross);
    EXPECT_EQ(vibration.knobX > 0.f, c.vibrationOn);
    EXPECT_EQ(vibration.mark, c.vibrationOn ? check : cross);

    // A press flips the knob to the other end and the saved value with it.
    Tap("SoundToggle");
    Frames(30);
    const SwitchState flipped = SwitchOf("SoundToggle");
    EXPECT_EQ(flipped.knobX > 0.f, !c.soundOn);
    EXPECT_NEAR(std::fabs(flipped.knobX), std::fabs(sound.knobX), 1e-3f);  // all the way
    EXPECT_EQ(flipped.mark, !c.soundOn ? check : cross);
    EXPECT_EQ(Quillo::PlayerPrefsManager::GetSoundState(), c.soundOn ? 1 : 0);
    Tap("VibrationButton");
    Frames(30);
    EXPECT_EQ(SwitchOf("VibrationButton").knobX > 0.f, !c.vibrationOn);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Vibration", -1), c.vibrationOn ? 1 : 0);
}

const SavedSwitches kSavedSwitches[] = {
    {"both_on", 0, 0, true, true},
    {"sound_off", 1, 0, false, true},
    {"vibration_off", 0, 1, true, false},
    // A damaged value never reads as on.
    {"odd_values_read_off", 7, -3, false, false},
};
INSTANTIATE_TEST_SUITE_P(Saved, HudSwitchTest, ::testing::ValuesIn(kSavedSwitches),
                         [](const auto& info) { return std::string(info.param.name); });

// The drawn turn of the element named `name`, in degrees.
bool DrawnAngle(const std::string& name, float& degrees) {
    for (const engine::UiDrawItem& item : engine::UiDrawList::Build())
        if (item.source && item.source->gameObject()->name == name) {
            degrees = glm::degrees(item.angle);
            return true;
        }
    return false;
}

TEST_F(HudLookTest, ColourWheelSpinIsDrawnAndEndsWithThePickUnderThePointer) {
    Build();
    ColorWheel* wheel = engine::FindObjectOfType<ColorWheel>();
    ASSERT_NE(wheel, nullptr);
    glm::vec4 picked(-1.f);
    const engine::EventConnection c =
        ColorWheel::OnColorSelected.Connect([&](glm::vec4 col) { picked = col; });
    float rest = 0.f, mid = 0.f, pointer = 0.f, end = 0.f;
    ASSERT_TRUE(DrawnAngle("Sector0", rest));
    wheel->Turn();
    Frames(20);
    ASSERT_TRUE(DrawnAngle("Sector0", mid));
    EXPECT_GT(std::fabs(mid - rest), 1.f);  // the spin shows
    Frames(static_cast<int>(ColorWheel::kTurnSeconds * 60.f) + 10);
    ColorWheel::OnColorSelected.Disconnect(c);
    ASSERT_FALSE(wheel->isTurning);
    ASSERT_TRUE(DrawnAngle("Sector0", end));
    ASSERT_TRUE(DrawnAngle("Pointer", pointer));
    EXPECT_NEAR(pointer, -90.f, 1e-3f);  // the pointer stays put

    int k = -1;
    for (size_t i = 0; i < wheel->colors.size(); ++i)
        if (wheel->colors[i] == picked) k = static_cast<int>(i);
    ASSERT_GE(k, 0);
    // The fills leave sector k between 60 * k and 60 * (k + 1) degrees clockwise from its pie's
    // top; the pie is drawn turned counterclockwise by `end`: the sector's middle must be at the top.
    const float middle = ColorWheel::kSectorDegrees * (static_cast<float>(k) + 0.5f);
    EXPECT_NEAR(std::remainder(middle - end, 360.f), 0.f, 0.05f);
}

TEST_F(HudLookTest, RunHudFadesAtTheFinishLineAndReturnsWithTheNextRun) {
    Build();
    Quillo::UIManager* ui = Quillo::UIManager::instance.Get();
    // On the menu nothing of the run shows, and the finish line has nothing to fade.
    SquadDetection::OnFinishLineCrossed.Invoke();
    Frames(1);
    EXPECT_EQ(ui->GAME->alpha, 0.f);
    EXPECT_EQ(ui->MENU->alpha, 1.f);

    ui->SetGame();
    Frames(1);
    ASSERT_EQ(ui->GAME->alpha, 1.f);
    SquadDetection::OnFinishLineCrossed.Invoke();
    Frames(2);
    EXPECT_GT(ui->GAME->alpha, 0.f);  // fades, does not blink out
    EXPECT_LT(ui->GAME->alpha, 1.f);
    Frames(static_cast<int>(Quillo::UIManager::kRunHudFadeSeconds * 60.f) + 2);
    EXPECT_EQ(ui->GAME->alpha, 0.f);
    // A new run mid-fade or after it shows its HUD whole, and no fade left over takes it away.
    ui->SetGame();
    Frames(30);
    EXPECT_EQ(ui->GAME->alpha, 1.f);
}

}  // namespace
}  // namespace scenetest
