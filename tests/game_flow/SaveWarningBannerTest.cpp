// The save warning: shown once when saving starts to fail, with the reason, hidden after a
// while; shown again only after saving worked and then failed anew.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineFixture.h"
#include "game_flow/SaveWarningBanner.h"
#include "platform/core/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Text.h"
#include "support/ScopedTempDir.h"

namespace {

using engine::PlayerPrefs;
using Quillo::SaveWarningBanner;

class SaveWarningBannerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SaveWarningBanner::ResetStatics();
        auto* holder = engine::GameObject::Create("SaveWarning");
        warning = holder->AddComponent<SaveWarningBanner>();
        auto* strip = engine::GameObject::Create("Banner", holder->transform());
        warning->banner = strip;
        warning->reasonText = strip->AddComponent<engine::Text>();
        strip->SetActive(false);
    }
    void TearDown() override {
        PlayerPrefs::ResetForTests();
        SaveWarningBanner::ResetStatics();
        EngineTest::TearDown();
    }
    // A folder where the file should be: every save fails until it goes.
    void BlockSaves() {
        std::filesystem::remove(file);
        std::filesystem::create_directories(file);
    }
    void UnblockSaves() { std::filesystem::remove_all(file); }
    // The end-of-frame save writes in the background: the banner hears of it a frame after it ends.
    void FrameThenSaveEnds() {
        Frames(1);
        PlayerPrefs::WaitForSaves();
        Frames(1);
    }

    engine::test::ScopedTempDir dir{"save_warning"};
    // Built from dir, so it must stay declared after it: members are initialized in order of
    // declaration.
    std::filesystem::path file = dir.Path() / "prefs.json";
    SaveWarningBanner* warning = nullptr;
};

TEST_F(SaveWarningBannerTest, ShownOnceWithTheReasonWhileSavingKeepsFailing) {
    BlockSaves();
    PlayerPrefs::Open(file);
    Frames(2);
    EXPECT_FALSE(warning->IsShowing()) << "nothing to save yet, nothing to tell";

    PlayerPrefs::SetInt("COINS", 10);
    FrameThenSaveEnds();  // the end-of-frame save fails
    ASSERT_TRUE(warning->IsShowing());
    EXPECT_EQ(warning->reasonText->text, "Is a directory (" + file.string() + ")");

    Frames(static_cast<int>(warning->showSeconds * 60.f) + 2);
    EXPECT_FALSE(warning->IsShowing()) << "the banner goes after a while";
    PlayerPrefs::SetInt("COINS", 11);
    EXPECT_FALSE(PlayerPrefs::Save());  // the store's retry, still failing
    Frames(200);
    EXPECT_TRUE(PlayerPrefs::IsDirty());
    EXPECT_FALSE(warning->IsShowing()) << "the same failure is told once";
}

TEST_F(SaveWarningBannerTest, ToldAgainAfterSavingRecoveredAndFailedAnew) {
    BlockSaves();
    PlayerPrefs::Open(file);
    PlayerPrefs::SetInt("COINS", 10);
    FrameThenSaveEnds();
    ASSERT_TRUE(warning->IsShowing());
    UnblockSaves();
    ASSERT_TRUE(PlayerPrefs::Save());  // as the store's own retry a second later does
    Frames(static_cast<int>(warning->showSeconds * 60.f) + 2);
    ASSERT_FALSE(warning->IsShowing());

    BlockSaves();
    PlayerPrefs::SetInt("COINS", 12);
    FrameThenSaveEnds();
    EXPECT_TRUE(warning->IsShowing());
}

TEST_F(SaveWarningBannerTest, ReasonIsTheLastPartOfTheError) {
    // The text after the last colon is the reason, and the path before the first goes into
    // brackets, so a middle step such as "write" is dropped. Text without a colon is returned
    // whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/prefs.json: write: No space left on device", "No space left on device (/data/prefs.json)"},
        {"/data/prefs.json: create temp file: Permission denied", "Permission denied (/data/prefs.json)"},
        {"no colon at all", "no colon at all"},
    };
    for (const auto& [failure, reason] : cases)
        EXPECT_EQ(SaveWarningBanner::ReasonFor(failure), reason) << failure;
}

}  // namespace
