// Saved progress: the framework's keys across an application restart, item key composition,
// the inverted sound flag and the values the game flow writes.
#include <gtest/gtest.h>

#include "HudFixture.h"
#include "game_flow/PlayerPrefsManager.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/ScopedTempDir.h"

namespace {

using engine::PlayerPrefs;
using Quillo::PlayerPrefsManager;

class SavedProgressTest : public gftest::HudTest {
protected:
    void Restart() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(file);
    }
    engine::test::ScopedTempDir dir{"gf_prefs"};
    std::filesystem::path file = dir.Path() / "prefs.json";
};

TEST_F(SavedProgressTest, KeyTable) {
    EXPECT_EQ(PlayerPrefsManager::COINSKEY, "COINS");
    EXPECT_EQ(PlayerPrefsManager::ITEMUNLOCKEDKEY, "ITEMUNLOCKED");
    EXPECT_EQ(PlayerPrefsManager::SOUNDKEY, "SOUNDS");
    EXPECT_EQ(PlayerPrefsManager::LEVELKEY, "LEVEL");
    EXPECT_EQ(Nembra::OrvDigital::CheckScoreEligibility::KEY_MAX_SCORE, "maxscore");
    const std::pair<int, const char*> items[] = {{0, "ITEMUNLOCKED0"}, {9, "ITEMUNLOCKED9"}, {10, "ITEMUNLOCKED10"}, {12, "ITEMUNLOCKED12"}};
    for (const auto& [i, key] : items) EXPECT_EQ(PlayerPrefsManager::ItemKey(i), key);
}

TEST_F(SavedProgressTest, FreshInstallReadsDefaults) {
    PlayerPrefs::Open(file);
    EXPECT_EQ(PlayerPrefsManager::GetCoins(), 0);
    EXPECT_EQ(PlayerPrefsManager::GetItemUnlockedState(3), 0);
    EXPECT_EQ(PlayerPrefsManager::GetSoundState(), 0);
    EXPECT_EQ(PlayerPrefsManager::GetLevel(), 0);
}

TEST_F(SavedProgressTest, EveryFrameworkKeySurvivesARestart) {
    PlayerPrefs::Open(file);
    PlayerPrefsManager::SaveCoins(-75);  // a negative balance is kept as stored
    PlayerPrefsManager::SetItemUnlockedState(10, 1);
    PlayerPrefsManager::SetItemUnlockedState(1, 0);
    PlayerPrefsManager::SetSoundState(2);  // never written by the game; still read back as stored
    PlayerPrefsManager::SaveLevel(7);
    Restart();
    EXPECT_EQ(PlayerPrefsManager::GetCoins(), -75);
    EXPECT_EQ(PlayerPrefsManager::GetItemUnlockedState(10), 1);
    EXPECT_EQ(PlayerPrefsManager::GetItemUnlockedState(1), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("ITEMUNLOCKED010"));
    EXPECT_EQ(PlayerPrefsManager::GetSoundState(), 2);
    EXPECT_EQ(PlayerPrefsManager::GetLevel(), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("ITEMUNLOCKED10"), 1);
}

TEST_F(SavedProgressTest, CoinsAndLevelWrittenByPlaySurviveARestart) {
    PlayerPrefs::Open(file);
    auto* ui = gftest::BuildHudScene(true);
    Frames(1);
    Quillo::UIManager::AddCoins(1234);
    ui->SetLevelComplete(3);
    Frames(1);  // saved at the end of the frame
    engine::Engine::ResetForTests();  // the process ends...
    Quillo::UIManager::ResetStatics();
    PlayerPrefs::Open(file);  // ...and a new one reads the file
    ui = gftest::BuildHudScene(true);
    Frames(1);
    EXPECT_EQ(Quillo::UIManager::COINS, 1234);
    EXPECT_EQ(ui->menuCoinsText->text, "1 234");
    EXPECT_EQ(Quillo::RoadManager::instance->level, 1);
}

}  // namespace
