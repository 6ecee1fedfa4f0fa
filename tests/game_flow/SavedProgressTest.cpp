// Saved progress: the framework's keys across an application restart, item key composition,
// the inverted sound flag and the values the game flow writes.
#include <gtest/gtest.h>

#include <climits>
#include <tuple>

#include "HudFixture.h"
#include "core/PlayerPrefsManager.h"
#include "platform/json/Json.h"
#include "platform/storage/PlayerPrefs.h"
#include "support/ScopedTempDir.h"

namespace {

using engine::PlayerPrefs;
using Quillo::PlayerPrefsManager;

class SavedProgressTest : public gftest::HudTest {
  protected:
    // The game declares its keys before it opens the store.
    void SetUp() override {
        gftest::HudTest::SetUp();
        PlayerPrefs::SetSchema(PlayerPrefsManager::Schema());
    }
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
    const std::pair<int, const char*> items[] = {
        {0, "ITEMUNLOCKED0"}, {9, "ITEMUNLOCKED9"}, {10, "ITEMUNLOCKED10"}, {12, "ITEMUNLOCKED12"}};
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
    PlayerPrefsManager::SaveCoins(-75);  // stored as given, but no balance reads below 0
    PlayerPrefsManager::SetItemUnlockedState(10, 1);
    PlayerPrefsManager::SetItemUnlockedState(1, 0);
    PlayerPrefsManager::SetSoundState(2);  // never written by the game; still read back as stored
    PlayerPrefsManager::SaveLevel(7);
    Restart();
    EXPECT_EQ(PlayerPrefsManager::GetCoins(), 0);
    EXPECT_NE(engine::ReadTextFile(file, nullptr).value_or("").find("\"COINS\": -75"), std::string::npos);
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
    Frames(1);                        // saved at the end of the frame
    engine::Engine::ResetForTests();  // the process ends...
    Quillo::UIManager::ResetStatics();
    PlayerPrefs::Open(file);  // ...and a new one reads the file
    ui = gftest::BuildHudScene(true);
    Frames(1);
    EXPECT_EQ(Quillo::UIManager::COINS, 1234);
    EXPECT_EQ(ui->menuCoinsText->text, "1 234");
    EXPECT_EQ(Quillo::RoadManager::instance->level, 1);
}

// Stored numbers out of the game's range read as the nearest valid value, everywhere they are read.
TEST_F(SavedProgressTest, OutOfRangeCountsReadAsTheNearestValidValue) {
    PlayerPrefs::Open(file);
    const std::tuple<std::string, int, int> cases[] = {
        {"LEVEL", -3, 0},    {"COINS", INT_MIN, 0},       {"LastSkin", -1, 0}, {"SquadLevel", -8, 0},
        {"maxscore", -1, 0}, {"LEVEL", INT_MAX, INT_MAX}, {"SOUNDS", -2, -2},  {"ITEMUNLOCKED3", -1, -1},
    };
    for (const auto& [key, stored, read] : cases) {
        PlayerPrefs::SetInt(key, stored);
        EXPECT_EQ(PlayerPrefs::GetInt(key), read) << key << " stored as " << stored;
    }
}

// The game's own counter stops at the int limit, so it can write that level itself: the labels
// and the next level's number must not overflow past it.
TEST_F(SavedProgressTest, LevelAtTheIntLimitShowsWithoutWrapping) {
    PlayerPrefs::Open(file);
    PlayerPrefsManager::SaveLevel(INT_MAX);
    auto* ui = gftest::BuildHudScene(true);
    Frames(1);
    ui->SetGame();
    Frames(1);
    EXPECT_EQ(ui->levelText->text, "Level 2147483647");
    ui->SetLevelComplete(3);
    Frames(1);
    EXPECT_EQ(PlayerPrefsManager::GetLevel(), INT_MAX);
}

}  // namespace
