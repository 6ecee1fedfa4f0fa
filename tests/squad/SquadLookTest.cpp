// Squad look: run / idle animation following the game state, and the colour wheel recolouring
// the shared runner material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SquadScene.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"

using namespace squadtest;

namespace {
// Drives a hand-built squad through the game-state events and reads the "State" integer back from
// the animator of each runner's current skin: 1 while running, 0 when idle. The wheel tests press
// T, step frames until the turn is over, and find the chosen sector in the captured log. That
// sector index then gives the expected colour and the expected resting angle.
int RunState(Runner* r) {
    return r->skinManager->skinsParent->transform()
        ->GetChild(r->GetSkinIndex())
        ->gameObject()
        ->GetComponent<engine::Animator>()
        ->GetInteger("State");
}
// Distance between two angles in degrees, across the 0/360 seam.
float AngleGap(float a, float b) {
    // Whole turns are dropped first, so 725 and 5 degrees count as the same angle.
    const float d = std::fmod(std::fabs(a - b), 360.f);
    // Takes the shorter way round: 359.98 against 0 gives min(359.98, 0.02) = 0.02, where a plain
    // difference would fail the tolerance.
    return std::min(d, 360.f - d);
}
}  // namespace

class SquadLookTest : public SquadTest {
  protected:
    ColorWheel* MakeWheel() {
        engine::World::BeginConstruction();
        auto* go = engine::GameObject::Create("ColorWheel");
        auto* disc = engine::GameObject::Create("Disc", go->transform());
        auto* wheel = go->AddComponent<ColorWheel>();
        wheel->colorWheel = disc->transform();
        // Red rises and green falls with k, so the six colours all differ and a picked colour
        // identifies its sector.
        for (int k = 0; k < 6; ++k) wheel->colors.push_back(glm::vec4(k / 6.f, 1.f - k / 6.f, 0.5f, 1.f));
        engine::World::EndConstruction();
        return wheel;
    }
    // The key is held across exactly one frame, so each call also advances the scene by that
    // frame.
    static void PressT() {
        engine::Input::InjectKeyDown(engine::KeyCode::T);
        Frames(1);
        engine::Input::InjectKeyUp(engine::KeyCode::T);
    }
};

TEST_F(SquadLookTest, RunnersRunFromGameSetAndStopOnEveryEnd) {
    BuildSquad(5);
    Frames(1);
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(RunState(RunnerAt(i)), 0);
    Quillo::UIManager::onGameSet.Invoke();
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(RunState(RunnerAt(i)), 1);
    Quillo::UIManager::onLevelCompleteSet.Invoke(3);
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(RunState(RunnerAt(i)), 0);
    Quillo::UIManager::onGameSet.Invoke();
    Quillo::UIManager::onMenuSet.Invoke();
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(RunState(RunnerAt(i)), 0);
}

TEST_F(SquadLookTest, GameOverStopsOnlyTheRunnersStillInTheSquad) {
    BuildSquad(4);
    Frames(1);
    Quillo::UIManager::onGameSet.Invoke();
    // Fetched before the detach, because RunnerAt only finds children of the squad.
    Runner* dropped = RunnerAt(3);
    dropped->transform()->SetParent(nullptr, true);  // left behind, still animating
    Quillo::UIManager::onGameoverSet.Invoke();
    // Count() is now 3, so this loop no longer reaches the dropped runner, which is checked on its
    // own below.
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(RunState(RunnerAt(i)), 0);
    EXPECT_EQ(RunState(dropped), 1);
}

TEST_F(SquadLookTest, TheAnimatorLeavesTheStateEventsWhenDestroyed) {
    BuildSquad(1);
    Frames(1);
    engine::DestroyImmediate(squad);
    EXPECT_FALSE(Quillo::UIManager::onGameSet.HasHandlers());
    EXPECT_FALSE(Quillo::UIManager::onLevelCompleteSet.HasHandlers());
    EXPECT_FALSE(Quillo::UIManager::onMenuSet.HasHandlers());
    EXPECT_FALSE(Quillo::UIManager::onGameoverSet.HasHandlers());
    // The squad object carries the SquadColorizer too, so the colour event has to end up without
    // handlers as well.
    EXPECT_FALSE(ColorWheel::OnColorSelected.HasHandlers());
}

TEST_F(SquadLookTest, KeyTTurnsTheWheelAndTheSectorRecoloursTheSharedMaterial) {
    BuildSquad(3);
    ColorWheel* wheel = MakeWheel();
    std::vector<glm::vec4> picked;
    ColorWheel::OnColorSelected.Connect([&](glm::vec4 c) { picked.push_back(c); });
    // A fixed seed gives the same sector on each run.
    engine::Random::InitState(7);
    engine::Application::isDevMode = false;  // no developer flag needed
    engine::LogCapture log;
    PressT();
    EXPECT_TRUE(wheel->isTurning);
    Frames(60);
    EXPECT_TRUE(picked.empty());
    PressT();  // ignored while turning
    Frames(70);
    // 132 frames have passed since the first press (1 + 60 + 1 + 70), and the second press must
    // not have added a pick.
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_FALSE(wheel->isTurning);
    // The log names the sector; its colour is now on the material every runner shares.
    int k = -1;
    for (int i = 0; i < 6; ++i)
        if (log.Count("Color Index : " + std::to_string(i)) == 1) k = i;
    ASSERT_GE(k, 0);
    EXPECT_EQ(picked[0], wheel->colors[size_t(k)]);
    EXPECT_EQ(squadMaterial->GetColor(engine::Material::kBaseColor), wheel->colors[size_t(k)]);
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(RunnerAt(i)->GetColor(), wheel->colors[size_t(k)]);
    // Runners created later share it too.
    formation->AddRunners(2);
    // Three runners plus two make five, so index 4 is the last one added.
    EXPECT_EQ(RunnerAt(4)->GetColor(), wheel->colors[size_t(k)]);
    // The wheel rests k sectors past whole turns.
    const float z = wheel->colorWheel->localEulerAngles().z;
    // For k = 2 the disc must rest at 120 degrees, whatever number of full turns came before.
    EXPECT_LT(AngleGap(z, 60.f * k), 0.05f);
}

TEST_F(SquadLookTest, EveryTurnStartsFromZero) {
    ColorWheel* wheel = MakeWheel();
    std::vector<float> ends;
    for (int turn = 0; turn < 6; ++turn) {
        // Leaves the disc at a different angle before each turn. On turn 3 it starts at 51
        // degrees, and a start that was not reset would end at 60 * k + 51.
        wheel->colorWheel->SetLocalEulerAngles(glm::vec3(0.f, 0.f, 17.f * turn));
        engine::LogCapture log;
        PressT();
        Frames(130);
        ASSERT_FALSE(wheel->isTurning);
        int k = -1;
        for (int i = 0; i < 6; ++i)
            if (log.Count("Color Index : " + std::to_string(i)) == 1) k = i;
        ASSERT_GE(k, 0);
        const float z = wheel->colorWheel->localEulerAngles().z;
        EXPECT_LT(AngleGap(z, 60.f * k), 0.05f) << turn;
    }
}

TEST_F(SquadLookTest, AWheelWithTooFewColoursPicksNothing) {
    ColorWheel* wheel = MakeWheel();
    wheel->colors.resize(2);
    int picks = 0;
    ColorWheel::OnColorSelected.Connect([&](glm::vec4) { ++picks; });
    for (int k = 0; k < 6; ++k) {
        // Set by hand because FinishedTurning is called directly here, with no turn running to
        // raise the flag.
        wheel->isTurning = true;
        wheel->FinishedTurning(k);
        EXPECT_FALSE(wheel->isTurning);
    }
    // With two colours left, sectors 0 and 1 pick and sectors 2 to 5 do not, yet the flag is
    // cleared for all six.
    EXPECT_EQ(picks, 2);
}

TEST_F(SquadLookTest, AWheelDestroyedMidTurnDoesNotStayTurning) {
    ColorWheel* wheel = MakeWheel();
    PressT();
    ASSERT_TRUE(wheel->isTurning);
    // Destroys the disc only. The wheel component sits on the parent object, so its flag can still
    // be read afterwards.
    engine::DestroyImmediate(wheel->colorWheel->gameObject());
    Frames(1);
    EXPECT_FALSE(wheel->isTurning);
}
