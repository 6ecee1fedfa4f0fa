// The game scene's start-up overlays: the consent panel over the menu until OK (across restarts
// of the game, a stored 2 asking again), the analytics start-up with the game's level events,
// and the developer log overlay of developer mode.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GameSceneFixture.h"
#include "core/Devlogger.h"
#include "platform/analytics/Analytics.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/StateHash.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "services/backend/ServiceSettings.h"
#include "services/consent/AnalyticsInit.h"
#include "services/consent/GDPR.h"

namespace {

using scenetest::SavedGameSceneTest;

class StartupPanelsTest : public SavedGameSceneTest {
  protected:
    void SetUp() override {
        SavedGameSceneTest::SetUp();
        engine::Application::dataPath = dir->Path();
    }
    void TearDown() override {
        SavedGameSceneTest::TearDown();
        engine::Application::dataPath.clear();
        engine::Application::isDevMode = false;
    }

    static bool ConsentShown() {
        engine::GameObject* panel = Named("ConsentPanel");
        return panel && panel->GetComponent<engine::Canvas>()->enabled();
    }

    // The game closed and started again on the same folder.
    void Restart() {
        engine::PlayerPrefs::Close();
        engine::Engine::ResetForTests();
        Quillo::UIManager::ResetStatics();
        engine::Screen::SetSize(1080, 1920);
        tumbleguard::RegisterGameScenes();
        engine::PlayerPrefs::Open(dir->Path() / "prefs.json");
        engine::Application::dataPath = dir->Path();
        Build();
        Frames(1);
    }

    std::vector<std::string> Events() const {
        std::vector<std::string> names;
        std::ifstream in(engine::Analytics::EventsFile());
        for (std::string line; std::getline(in, line);) {
            const auto parsed = engine::ParseJson(line, "analytics");
            if (parsed.value) names.push_back((*parsed.value)["event"].get<std::string>());
        }
        return names;
    }
};

TEST_F(StartupPanelsTest, ConsentShowsOverTheMenuUntilOkAndNeverAgainAfterRestarts) {
    consentGiven = false;
    Build();
    Frames(1);
    ASSERT_TRUE(ConsentShown());
    EXPECT_EQ(State(), Quillo::GameState::MENU);
    // It takes the press meant for the menu underneath.
    Tap("PlayButton");
    EXPECT_EQ(State(), Quillo::GameState::MENU);

    Tap("ConsentOkButton");
    Frames(1);
    EXPECT_EQ(Named("ConsentPanel"), nullptr);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GDPR"), 1);
    Tap("PlayButton");
    EXPECT_EQ(State(), Quillo::GameState::GAME);

    Restart();
    EXPECT_FALSE(ConsentShown());
    Restart();
    EXPECT_FALSE(ConsentShown());
}

// Only exactly 1 is an acceptance; anything else, a damaged value too, asks again.
TEST_F(StartupPanelsTest, OnlyAStoredOneCountsAsAccepted) {
    consentGiven = false;
    const struct {
        const char* what;
        int value;
        bool stored;
        bool shown;
    } cases[] = {
        {"fresh install", 0, false, true}, {"accepted", 1, true, false}, {"two", 2, true, true},
        {"zero", 0, true, true},           {"negative", -1, true, true},
    };
    for (const auto& c : cases) {
        engine::PlayerPrefs::DeleteKey("GDPR");
        if (c.stored) engine::PlayerPrefs::SetInt("GDPR", c.value);
        Build();
        Frames(1);
        EXPECT_EQ(ConsentShown(), c.shown) << c.what;
        engine::SceneManager::LoadScene(0);
        Frames(1);
    }
}

TEST_F(StartupPanelsTest, TheTextsNameTheGameFromTheSettings) {
    consentGiven = false;
    const std::string saved = Nembra::OrvDigital::ServiceSettings::current.gameName;
    Nembra::OrvDigital::ServiceSettings::current.gameName = "Road Rush";
    Build();
    Frames(1);
    Nembra::OrvDigital::ServiceSettings::current.gameName = saved;
    auto* gdpr = engine::FindObjectOfType<GDPR>();
    ASSERT_NE(gdpr, nullptr);
    EXPECT_EQ(gdpr->titleText->text, "Road Rush GDPR");
    EXPECT_EQ(
        gdpr->consentText->text,
        "I hereby consent to Road Rush's processing of my personal data to personalize and improve the "
        "game and serving targeted advertisements in the game through advertising networks and their "
        "partners based on my personal preferences.\n\n\nBy clicking the OK button, I confirm that I "
        "have read and agreed with Road Rush's Privacy Policy and I confirm that my age is greater than "
        "13.");
}

// A panel without its texts still shows, fills nothing and closes.
TEST_F(StartupPanelsTest, WithoutItsTextsThePanelStillWorks) {
    auto* go = engine::GameObject::Create("Bare");
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->SetEnabled(false);
    auto* gdpr = go->AddComponent<GDPR>();
    gdpr->gameName = "Tumbleguard";
    Frames(1);
    EXPECT_TRUE(canvas->enabled());
    gdpr->ClosePanel();
    Frames(1);
    EXPECT_EQ(Named("Bare"), nullptr);
    EXPECT_TRUE(GDPR::IsAccepted());
}

TEST_F(StartupPanelsTest, AnalyticsRecordsTheSessionAndEachLevelOncePerRun) {
    Build();
    Frames(2);  // the dependency check answers a frame after the start-up asked
    Tap("PlayButton");
    Quillo::UIManager::setGameoverDelegate.Invoke();
    Frames(1);
    // A reloaded scene brings a second start-up, which removes itself and starts nothing.
    engine::SceneManager::LoadScene(0);
    Frames(3);
    EXPECT_EQ(engine::FindObjectsOfType<AnalyticsInit>().size(), 1u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"session_start", "level_start", "level_end"}));
}

TEST_F(StartupPanelsTest, AnUnwritableDataFolderIsOneErrorLineAndTheGamePlaysOn) {
    std::filesystem::create_directories(engine::Analytics::EventsFile());  // no file can go there
    engine::LogCapture log;
    Build();
    Frames(2);
    EXPECT_EQ(log.Count("Could not resolve all analytics dependencies: UnavailablePermission"), 1u);
    EXPECT_FALSE(engine::Analytics::collectionEnabled());
    Tap("PlayButton");
    Frames(30);
    EXPECT_EQ(State(), Quillo::GameState::GAME);
}

// The overlays are not the game: a run hashes the same with them as without.
TEST_F(StartupPanelsTest, OverlaysLeaveTheSceneFingerprintAlone) {
    Build();
    uint64_t withAll = engine::SceneStateHash();
    for (const char* name : {"ConsentPanel", "AnalyticsInit"})
        if (engine::GameObject* go = Named(name)) engine::DestroyImmediate(go);
    EXPECT_EQ(engine::SceneStateHash(), withAll);
}

TEST_F(StartupPanelsTest, TheDeveloperLogIsThereInDeveloperModeOnlyAndToggles) {
    Build();
    EXPECT_EQ(Named("Devlogger"), nullptr);
    Devlogger::Log("nobody listens");  // without an overlay: nothing, and no crash

    engine::SceneManager::LoadScene(0);
    Frames(1);
    engine::Application::isDevMode = true;
    engine::SceneManager::LoadScene(0);
    Frames(2);
    ASSERT_NE(Named("Devlogger"), nullptr);
    engine::GameObject* text = Named("DevLogText");
    engine::Text* caption = Named("DevLogButton")->GetComponentInChildren<engine::Text>();
    EXPECT_FALSE(text->activeInHierarchy());
    EXPECT_EQ(caption->text, "Open Log");
    Tap("DevLogButton");
    EXPECT_TRUE(text->activeInHierarchy());
    EXPECT_EQ(caption->text, "Close Log");
    Devlogger::Log("squad at z=12");
    EXPECT_EQ(text->GetComponent<engine::Text>()->text, "squad at z=12");
    Tap("DevLogButton");
    EXPECT_FALSE(text->activeInHierarchy());
    EXPECT_EQ(caption->text, "Open Log");
    EXPECT_EQ(State(), Quillo::GameState::MENU);  // the toggle's press is not the play button's
}

}  // namespace
