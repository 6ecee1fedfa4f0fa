// Scene reloads: each notification reaches exactly one handler per subscribing component, the
// services survive as one copy, and the next scene builds the road for the saved level.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

using Quillo::UIManager;

class SceneReloadTest : public gftest::HudTest {
  protected:
    static void ExpectOneOfEach() {
        EXPECT_EQ(UIManager::setMenuDelegate.HandlerCount(), 1u);
        EXPECT_EQ(UIManager::setGameDelegate.HandlerCount(), 1u);
        EXPECT_EQ(UIManager::setLevelCompleteDelegate.HandlerCount(), 1u);
        EXPECT_EQ(UIManager::setGameoverDelegate.HandlerCount(), 1u);
        EXPECT_EQ(UIManager::setSettingsDelegate.HandlerCount(), 1u);
        EXPECT_EQ(UIManager::updateProgressBarDelegate.HandlerCount(), 1u);
        EXPECT_EQ(UIManager::onLevelCompleteSet.HandlerCount(), 2u);  // road manager and animator
        EXPECT_EQ(UIManager::onNextLevelButtonPressed.HandlerCount(), 1u);
        EXPECT_EQ(UIManager::onRetryButtonPressed.HandlerCount(), 1u);
    }
};

TEST_F(SceneReloadTest, OneHandlerPerSubscriberAcrossReloads) {
    engine::SceneRegistry::Register(0, [] { gftest::BuildHudScene(true); });
    engine::SceneManager::LoadSceneNow(0);
    Frames(1);
    ExpectOneOfEach();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        UIManager* ui = UIManager::instance.Get();
        ASSERT_NE(ui, nullptr);
        int completions = 0;
        auto token = UIManager::onLevelCompleteSet.Connect([&](int) { ++completions; });
        ui->SetGame();
        UIManager::setLevelCompleteDelegate.Invoke(3);
        EXPECT_EQ(completions, 1);  // the request ran SetLevelComplete once
        UIManager::onLevelCompleteSet.Disconnect(token);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL"), round + 1);  // advanced once, not per stale copy
        if (round % 2 == 0) {
            ui->NextLevelButtonCallback();
        } else {
            ui->RetryButtonCallback();
        }
        Frames(2);
        ExpectOneOfEach();
        EXPECT_EQ(engine::FindObjectsOfType<Nembra::OrvDigital::OrvAdBridge>().size(), 1u);
        EXPECT_EQ(engine::FindObjectsOfType<Nembra::OrvDigital::CheckScoreEligibility>().size(), 1u);
        EXPECT_EQ(engine::FindObjectsOfType<UIManager>().size(), 1u);
        // The new road is the saved level's: sequence round + 1 has length 10 * (round + 2).
        auto* rm = Quillo::RoadManager::instance.Get();
        ASSERT_NE(rm, nullptr);
        EXPECT_EQ(rm->level, round + 1);
        if (round + 1 < 3) {
            EXPECT_FLOAT_EQ(rm->finishPos.z, 10.f * (round + 2));
        }
        EXPECT_EQ(UIManager::gameState, Quillo::GameState::MENU);
    }
}

}  // namespace
