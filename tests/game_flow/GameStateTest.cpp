// Game states: every request in every state, the developer shortcut, shop visibility,
// the level-complete sequence, the coin counters and AddCoins.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "HudFixture.h"
#include "core/Utils.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

using gftest::HudTest;
using Quillo::GameState;
using Quillo::UIManager;

// Drives the UIManager through its states on a built HUD and checks the state, the visible panel,
// the shop, the notifications, the saved level and the coin balance. Build creates the scene and
// keeps a pointer to its manager, and Enter brings it into a wanted starting state through the
// direct setters. The tests then act through methods, delegates, buttons or a key. State, balance,
// instance and signals are static, so they are reached through the class and not through the built
// object.
class GameStateTest : public HudTest {
  protected:
    // Not owned: the scene holds the manager, so the pointer goes stale after a reload and has to
    // be fetched again from UIManager::instance.
    UIManager* ui = nullptr;
    // The frame at the end lets the scene start up before a test looks at it.
    void Build(bool withRoad = false) {
        ui = gftest::BuildHudScene(withRoad);
        Frames(1);
    }
    void Enter(GameState s) {
        switch (s) {
            case GameState::MENU:
                ui->SetMenu();
                break;
            case GameState::GAME:
                ui->SetGame();
                break;
            case GameState::LEVELCOMPLETE:
                ui->SetLevelComplete(3);
                break;
            case GameState::GAMEOVER:
                ui->SetGameover();
                break;
            case GameState::SETTINGS:
                ui->SetSettings();
                break;
            case GameState::SHOP:
                ui->SetShop();
                break;
        }
        // A failed ASSERT leaves just this helper, so the calling test carries on and reports its
        // own mismatches too.
        ASSERT_EQ(UIManager::gameState, s);
    }
    // The shop is not among the panels ShownPanel numbers, which gives -1 while the shop is open,
    // so it is asked for separately.
    bool ShopActive() const { return ui->shopManager->gameObject()->activeSelf(); }
};

TEST_F(GameStateTest, StartsInMenuWithOnlyTheMenuShown) {
    // Set before the build, so reading MENU afterwards shows that start-up assigned it.
    UIManager::gameState = GameState::GAMEOVER;  // left over from a previous scene
    Build();
    EXPECT_EQ(UIManager::gameState, GameState::MENU);
    EXPECT_EQ(ShownPanel(ui), 0);
    EXPECT_FALSE(ShopActive());
    EXPECT_EQ(UIManager::instance.Get(), ui);
}

TEST_F(GameStateTest, EveryRequestIsHonouredInEveryState) {
    // One way of asking for a state with the result it must give, whatever the state before.
    struct Request {
        const char* name;
        std::function<void(UIManager*)> run;
        GameState to;
        int panel;  // -1: none shown
        bool shop;
    };
    // Direct calls, the shop's own back button and the static delegates lead to the same states,
    // so they share one table.
    const Request requests[] = {
        {"SetMenu", [](UIManager* u) { u->SetMenu(); }, GameState::MENU, 0, false},
        {"SetGame", [](UIManager* u) { u->SetGame(); }, GameState::GAME, 1, false},
        {"SetLevelComplete", [](UIManager* u) { u->SetLevelComplete(3); }, GameState::LEVELCOMPLETE, 2,
         false},
        {"SetGameover", [](UIManager* u) { u->SetGameover(); }, GameState::GAMEOVER, 3, false},
        {"SetSettings", [](UIManager* u) { u->SetSettings(); }, GameState::SETTINGS, 4, false},
        {"CloseSettings", [](UIManager* u) { u->CloseSettings(); }, GameState::MENU, 0, false},
        {"SetShop", [](UIManager* u) { u->SetShop(); }, GameState::SHOP, -1, true},
        {"CloseShop", [](UIManager* u) { u->CloseShop(); }, GameState::MENU, 0, false},
        {"shop back button", [](UIManager* u) { u->shopManager->CloseShop(); }, GameState::MENU, 0, false},
        {"setMenuDelegate", [](UIManager*) { UIManager::setMenuDelegate.Invoke(); }, GameState::MENU, 0,
         false},
        {"setGameDelegate", [](UIManager*) { UIManager::setGameDelegate.Invoke(); }, GameState::GAME, 1,
         false},
        {"setLevelCompleteDelegate", [](UIManager*) { UIManager::setLevelCompleteDelegate.Invoke(3); },
         GameState::LEVELCOMPLETE, 2, false},
        {"setGameoverDelegate", [](UIManager*) { UIManager::setGameoverDelegate.Invoke(); },
         GameState::GAMEOVER, 3, false},
        {"setSettingsDelegate", [](UIManager*) { UIManager::setSettingsDelegate.Invoke(); },
         GameState::SETTINGS, 4, false},
    };
    // Six states by fourteen requests make 84 pairs, including requests for the state already
    // active.
    const GameState states[] = {GameState::MENU,     GameState::GAME,     GameState::LEVELCOMPLETE,
                                GameState::GAMEOVER, GameState::SETTINGS, GameState::SHOP};
    Build();
    for (GameState from : states) {
        for (const auto& r : requests) {
            SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(from) << " " << r.name);
            // The previous request moved the manager away, so the starting state is set up again
            // for each pair.
            Enter(from);
            r.run(ui);
            EXPECT_EQ(UIManager::gameState, r.to);
            EXPECT_EQ(ShownPanel(ui), r.panel);
            EXPECT_EQ(ShopActive(), r.shop);
            // These three queries are true in one state each; in MENU, SETTINGS and SHOP all of
            // them are false.
            EXPECT_EQ(UIManager::IsGame(), r.to == GameState::GAME);
            EXPECT_EQ(UIManager::IsLevelComplete(), r.to == GameState::LEVELCOMPLETE);
            EXPECT_EQ(UIManager::IsGameover(), r.to == GameState::GAMEOVER);
        }
    }
}

TEST_F(GameStateTest, KeyCCompletesTheLevelOnlyInDeveloperMode) {
    const GameState states[] = {GameState::MENU,     GameState::GAME,     GameState::LEVELCOMPLETE,
                                GameState::GAMEOVER, GameState::SETTINGS, GameState::SHOP};
    Build();
    int completions = 0;
    int lastStars = 0;
    UIManager::onLevelCompleteSet.Connect([&](int stars) {
        ++completions;
        lastStars = stars;
    });
    for (bool dev : {false, true}) {
        engine::Application::isDevMode = dev;
        for (GameState from : states) {
            SCOPED_TRACE(testing::Message() << "dev " << dev << " from " << static_cast<int>(from));
            Enter(from);
            // Read after Enter, since entering LEVELCOMPLETE raises the notification too and would
            // otherwise be counted as the key's work.
            const int before = completions;
            engine::Input::InjectKeyDown(engine::KeyCode::C);
            Frames(1);
            engine::Input::InjectKeyUp(engine::KeyCode::C);
            Frames(1);  // a held key does not repeat
            EXPECT_EQ(UIManager::gameState, dev ? GameState::LEVELCOMPLETE : from);
            // In developer mode the key completes the level even from LEVELCOMPLETE, so the
            // notification comes once more there although the state does not change.
            EXPECT_EQ(completions - before, dev ? 1 : 0);
        }
    }
    EXPECT_EQ(lastStars, 3);
}

TEST_F(GameStateTest, NotificationsFollowTheirStates) {
    Build();
    // One letter per notification, with the star count after L, so a single string shows order,
    // number and argument.
    std::string log;
    UIManager::onMenuSet.Connect([&] { log += "M"; });
    UIManager::onGameSet.Connect([&] { log += "G"; });
    UIManager::onLevelCompleteSet.Connect([&](int s) { log += "L" + std::to_string(s); });
    UIManager::onGameoverSet.Connect([&] { log += "O"; });
    UIManager::onSettingsSet.Connect([&] { log += "S"; });
    ui->SetGame();
    ui->SetLevelComplete(2);
    ui->SetGameover();
    ui->SetSettings();
    // Closing the settings or the shop goes through the menu and raises the menu notification;
    // these two calls are the final MM.
    ui->CloseSettings();
    ui->SetShop();  // no notification of its own
    ui->CloseShop();
    EXPECT_EQ(log, "GL2OSMM");
}

TEST_F(GameStateTest, SetGameResetsProgressAndLabelsTheLevel) {
    // Stored before the build. The label is one higher than the stored number, so 4 reads as
    // "Level 5" and an empty store as "Level 1".
    engine::PlayerPrefs::SetInt("LEVEL", 4);
    Build();
    // Moves the bar off zero first, so the zero after SetGame is a real reset.
    UIManager::updateProgressBarDelegate.Invoke(0.6f);
    EXPECT_FLOAT_EQ(ui->progressBar->value(), 0.6f);
    ui->SetGame();
    EXPECT_EQ(ui->progressBar->value(), 0.f);
    EXPECT_EQ(ui->levelText->text, "Level 5");
    UIManager::updateProgressBarDelegate.Invoke(1.f);
    EXPECT_EQ(ui->progressBar->value(), 1.f);
}

TEST_F(GameStateTest, CompletingTheFirstLevelSavesAndSubmitsOneThenLabelsLevelTwo) {
    Build(true);
    auto* bridge = Nembra::OrvDigital::OrvAdBridge::instance.Get();
    auto* check = Nembra::OrvDigital::CheckScoreEligibility::instance.Get();
    // Both pointers are used below, so a scene without them has to end the test here.
    ASSERT_TRUE(bridge && check);
    ui->SetGame();
    EXPECT_EQ(ui->levelText->text, "Level 1");
    // Captures from here on, so the eligibility line must come from the completion and not from
    // the build.
    engine::LogCapture logs;
    UIManager::setLevelCompleteDelegate.Invoke(3);
    // One finished level is stored as 1, the same number is submitted as the score, and the next
    // label becomes "Level 2".
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL"), 1);
    EXPECT_EQ(check->maxscored, 1);
    EXPECT_TRUE(logs.Contains("checking score eligibility"));
    EXPECT_EQ(bridge->normalRequests, 1);
    ui->SetGame();
    EXPECT_EQ(ui->levelText->text, "Level 2");
    ui->SetGameover();
    // One request came with the completed level; the game over adds the second.
    EXPECT_EQ(bridge->normalRequests, 2);
}

TEST_F(GameStateTest, OpenLeaderboardActivatesThePanelWithoutAStateChange) {
    Build();
    auto* check = Nembra::OrvDigital::CheckScoreEligibility::instance.Get();
    ui->SetGameover();
    ui->OpenLeaderboard();
    EXPECT_TRUE(check->PanelLeaderboard->activeSelf());
    // The leaderboard lies on top of the current state and does not replace it.
    EXPECT_EQ(UIManager::gameState, GameState::GAMEOVER);
}

TEST_F(GameStateTest, ButtonsReturnToMenuNotifyAndReloadAtFrameEnd) {
    // The reload needs a registered scene to build, so the HUD builder stands in as scene 0.
    engine::SceneRegistry::Register(0, [] { gftest::BuildHudScene(false); });
    engine::SceneManager::LoadSceneNow(0);
    Frames(1);
    ui = UIManager::instance.Get();
    // Counted relative to this value, because loading the scene above has already raised the
    // counter.
    const int loads = engine::SceneManager::loadCount();
    int next = 0, retry = 0;
    UIManager::onNextLevelButtonPressed.Connect([&] {
        ++next;
        // Checked inside the handler, so the state must have changed before the notification goes
        // out.
        EXPECT_EQ(UIManager::gameState, GameState::MENU);
    });
    UIManager::onRetryButtonPressed.Connect([&] { ++retry; });
    ui->SetLevelComplete(3);
    ui->NextLevelButtonCallback();
    EXPECT_EQ(next, 1);
    EXPECT_EQ(engine::SceneManager::loadCount(), loads);  // not yet
    Frames(1);
    EXPECT_EQ(engine::SceneManager::loadCount(), loads + 1);
    // The reload destroyed the old manager and built a new one, so the pointer kept from before
    // must not be used any more.
    ui = UIManager::instance.Get();
    ASSERT_NE(ui, nullptr);
    ui->SetGameover();
    ui->RetryButtonCallback();
    // The handler was connected before the first reload and still fires, so the connection does
    // not depend on the manager that was replaced.
    EXPECT_EQ(retry, 1);
    Frames(2);
    EXPECT_EQ(engine::SceneManager::loadCount(), loads + 2);
    EXPECT_EQ(UIManager::gameState, GameState::MENU);
}

TEST_F(GameStateTest, CoinCountersShowTheFormattedBalance) {
    // Groups of three digits are split by a space. 1005 shows that zeros inside a group are kept,
    // and -50 that the sign does not start a group.
    const std::pair<int, const char*> cases[] = {
        {999, "999"},           {1000, "1 000"}, {1005, "1 005"},
        {1000000, "1 000 000"}, {-50, "-50"},    {INT_MAX, "2 147 483 647"},
    };
    for (const auto& [balance, text] : cases) {
        SCOPED_TRACE(balance);
        engine::Engine::ResetForTests();
        // Clears the static balance, so the number shown has to come from the stored value.
        UIManager::ResetStatics();
        // Must be stored before Build, which is when the balance is read.
        engine::PlayerPrefs::SetInt("COINS", balance);
        Build();
        EXPECT_EQ(UIManager::COINS, balance);
        for (engine::Text* t : {ui->menuCoinsText.Get(), ui->gameCoinsText.Get(), ui->shopCoinsText.Get(),
                                ui->levelCompleteCoinsText.Get()})
            EXPECT_EQ(t->text, text);
    }
}

TEST_F(GameStateTest, AddCoinsSaturatesRefreshesLogsAndSaves) {
    struct Case {
        int start, add, expected;
    };
    // INT_MAX - 1 plus 5 would overflow and is held at INT_MAX, and the low end is held at INT_MIN
    // in the same way. INT_MIN plus INT_MAX is exactly -1 and must not be clamped. 2000003000
    // cannot be held exactly by a float, whose steps are 128 at that size, so the sum has to stay
    // in integers.
    const Case cases[] = {
        {0, 5, 5},
        {100, -150, -50},  // no lower clamp
        {INT_MAX - 1, 5, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN + 1, -5, INT_MIN},
        {INT_MIN, INT_MAX, -1},
        {2000000000, 3000, 2000003000},
    };
    Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.add);
        // Written straight to the static, which saves nothing, so the stored value checked below
        // comes from AddCoins.
        UIManager::COINS = c.start;
        engine::LogCapture logs;
        UIManager::AddCoins(c.add);
        EXPECT_EQ(UIManager::COINS, c.expected);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("COINS"), c.expected);
        EXPECT_EQ(ui->menuCoinsText->text, Quillo::Utils::FormatAmountString(c.expected));
        EXPECT_EQ(ui->levelCompleteCoinsText->text, ui->menuCoinsText->text);
        // The log carries the amount asked for, even where the balance took less because it was
        // clamped.
        EXPECT_TRUE(logs.Contains("adding coins: " + std::to_string(c.add)));
    }
}

TEST_F(GameStateTest, AddCoinsWithoutAHudStillSaves) {
    // No scene is built here, so there is no manager and there are no counters to refresh.
    UIManager::COINS = 10;
    UIManager::AddCoins(5);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("COINS"), 15);
}

TEST_F(GameStateTest, SecondManagerDoesNotReplaceTheLiveInstance) {
    Build();
    // Created while the first manager is alive, so it finds the instance already taken.
    auto* second = engine::GameObject::Create("UI2")->AddComponent<UIManager>();
    EXPECT_EQ(UIManager::instance.Get(), ui);
    engine::Destroy(ui->gameObject());
    Frames(1);
    // The second manager is still there but does not move up into the free place.
    EXPECT_EQ(UIManager::instance.Get(), nullptr);  // absent once destroyed
    (void)second;
}

}  // namespace
