// The game scene as built from the shipped data: it builds clean, opens on the menu with one
// runner, lays the first level's road where the data says, survives reloads without doubling
// handlers or leaking objects, and its buttons reach the game states they are named for.
#include "GameSceneFixture.h"
#include "feedback/VibrationManager.h"
#include "game_flow/RoadChunk.h"
#include "game_flow/ShopManager.h"
#include "level/Coin.h"
#include "level/LevelElementFactory.h"
#include "platform/render/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/Slider.h"
#include "scene/Layers.h"
#include "scene/LevelData.h"

namespace scenetest {
namespace {

// Counts the animators whose integer "State" is 1, the value the reload test expects of its one
// runner once the game has started.
int RunningAnimators() {
    int n = 0;
    for (engine::Animator* a : engine::FindObjectsOfType<engine::Animator>())
        if (a->GetInteger("State") == 1) ++n;
    return n;
}

}  // namespace

TEST_F(GameSceneTest, BuildsCleanAndOpensOnTheMenuWithOneRunner) {
    // The capture has to exist before Build, because the checked lines come from both the scene
    // load and its first frame.
    engine::LogCapture log;
    Build();
    // A single line at Warning or above fails the test, and its text is printed as the reason.
    for (const engine::LogLine& line : log.Lines())
        EXPECT_LT(static_cast<int>(line.level), static_cast<int>(engine::LogLevel::Warning)) << line.text;
    EXPECT_EQ(State(), Quillo::GameState::MENU);
    Quillo::UIManager* ui = Quillo::UIManager::instance.Get();
    ASSERT_TRUE(ui);
    EXPECT_FLOAT_EQ(ui->MENU->alpha, 1.f);
    EXPECT_TRUE(ui->MENU->blocksRaycasts);
    // Hidden panels stay in the scene, so both values are checked: alpha 0 makes a panel
    // invisible, but it could still block raycasts meant for the menu.
    for (auto* hidden : {ui->GAME.Get(), ui->LEVELCOMPLETE.Get(), ui->GAMEOVER.Get(), ui->SETTINGS.Get()}) {
        EXPECT_FLOAT_EQ(hidden->alpha, 0.f) << hidden->gameObject()->name;
        EXPECT_FALSE(hidden->blocksRaycasts) << hidden->gameObject()->name;
    }
    // The shop is closed by deactivating its object, not by fading a panel, so it gets a check of
    // its own.
    EXPECT_FALSE(ui->shopManager->gameObject()->activeSelf());
    ASSERT_TRUE(Squad());
    EXPECT_EQ(Runners(), 1);
    // Squad() returns just one controller, so a second one would go unnoticed by the other checks.
    EXPECT_EQ(engine::FindObjectsOfType<SquadController>().size(), 1u);
}

// Every button the bot and the player use is on screen and at least 120 px each way at the
// reference size.
TEST_F(GameSceneTest, ButtonsAreOnScreenWithLargeTouchTargets) {
    Build();
    // The list includes buttons of panels that are closed on the menu, such as NextButton and
    // RetryButton; their layout is checked without opening the panels.
    for (const char* name : {"PlayButton", "ShopButton", "SettingsButton", "NextButton", "RetryButton",
                             "CloseSettingsButton", "VibrationButton"}) {
        engine::GameObject* go = Named(name);
        ASSERT_TRUE(go) << name;
        EXPECT_TRUE(go->GetComponent<engine::Button>()) << name;
        const engine::Rect r = ScreenRectOf(name);
        EXPECT_GE(r.size.x, 120.f) << name;
        EXPECT_GE(r.size.y, 120.f) << name;
        EXPECT_GE(r.min.x, 0.f) << name;
        EXPECT_GE(r.min.y, 0.f) << name;
        EXPECT_LE(r.max().x, 1080.f) << name;
        EXPECT_LE(r.max().y, 1920.f) << name;
    }
    // The play button sits in the lower third.
    EXPECT_LT(ScreenRectOf("PlayButton").center().y, 1920.f / 2.f);
}

TEST_F(GameSceneTest, FirstLevelRoadHasTheDesignedChunksEndToEnd) {
    Build();
    const tumbleguard::LevelData& data = *tumbleguard::CurrentGameData();
    const tumbleguard::LevelSpec& level = data.levels[0];
    Quillo::RoadManager* road = Quillo::RoadManager::instance.Get();
    ASSERT_TRUE(road);
    engine::Transform* t = road->transform();
    // The road has one child for each chunk name in the level, in the same order, plus a last
    // child at the finish. A level of three chunks gives four children.
    ASSERT_EQ(t->childCount(), static_cast<int>(level.chunks.size()) + 1);
    // z is the sum of the lengths of the chunks already passed, which is where the next one must
    // start. Lengths of 30, 50 and 30 put the chunks at 0, 30 and 80 and the finish at 110.
    float z = 0.f;
    for (size_t i = 0; i < level.chunks.size(); ++i) {
        engine::Transform* chunk = t->GetChild(static_cast<int>(i));
        EXPECT_EQ(chunk->gameObject()->name, "Chunk_" + level.chunks[i]);
        EXPECT_FLOAT_EQ(chunk->position().z, z) << level.chunks[i];
        const auto* rc = chunk->gameObject()->GetComponent<Quillo::RoadChunk>();
        ASSERT_TRUE(rc);
        EXPECT_FLOAT_EQ(rc->length, data.FindChunk(level.chunks[i])->length);
        z += rc->length;
    }
    // The summed length, the data's own total, the last child and the reported finish position
    // must all agree.
    EXPECT_FLOAT_EQ(z, data.LevelLength(level));
    EXPECT_FLOAT_EQ(t->GetChild(t->childCount() - 1)->position().z, z);
    EXPECT_FLOAT_EQ(Quillo::RoadManager::GetFinishPosition().z, z);
}

TEST_F(GameSceneTest, ReloadsRebuildWithoutDoubledHandlersOrLeakedObjects) {
    Build();
    // Both counts are taken after the first build and compared for equality after each reload, so
    // even one extra object or handler fails on the reload that left it.
    const size_t objects = engine::World::ObjectCount();
    const size_t gameSetHandlers = Quillo::UIManager::onGameSet.HandlerCount();
    for (int i = 0; i < 3; ++i) {
        engine::SceneManager::LoadScene(0);
        Frames(2);
        EXPECT_EQ(engine::World::ObjectCount(), objects) << "reload " << i;
        EXPECT_EQ(Quillo::UIManager::onGameSet.HandlerCount(), gameSetHandlers) << "reload " << i;
    }
    // This event is reached through the class and not through a scene object, so a handler that an
    // old UIManager left connected would show up here as a second one.
    EXPECT_EQ(Quillo::UIManager::setGameDelegate.HandlerCount(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<Quillo::UIManager>().size(), 1u);

    // One request reaches the squad look once: its one runner runs.
    int notified = 0;
    // The listener is added only after the handler counts have been compared, so it can't disturb
    // them. It captures a local by reference, so it must be disconnected before the test returns.
    auto token = Quillo::UIManager::onGameSet.Connect([&] { ++notified; });
    // Invoking the delegate makes the request without a button. Two connected handlers would raise
    // onGameSet twice and leave notified at 2.
    Quillo::UIManager::setGameDelegate.Invoke();
    Quillo::UIManager::onGameSet.Disconnect(token);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(State(), Quillo::GameState::GAME);
    EXPECT_EQ(RunningAnimators(), 1);
    EXPECT_EQ(Runners(), 1);
}

TEST_F(GameSceneTest, PlayButtonTappedThroughThePointerStartsTheRun) {
    Build();
    // The start position is read before the tap, because the frames inside Tap may already move
    // the squad.
    const float z0 = Squad()->transform()->position().z;
    Tap("PlayButton");
    EXPECT_EQ(State(), Quillo::GameState::GAME);
    // These frames let the squad cover more than one unit, and the panel alphas are read only
    // after them.
    Frames(30);
    EXPECT_GT(Squad()->transform()->position().z, z0 + 1.f);
    Quillo::UIManager* ui = Quillo::UIManager::instance.Get();
    EXPECT_FLOAT_EQ(ui->GAME->alpha, 1.f);
    EXPECT_FLOAT_EQ(ui->MENU->alpha, 0.f);
    EXPECT_GT(ui->progressBar->value(), 0.f);
}

// Each button reaches the state it is named for when tapped through the pointer.
TEST_F(GameSceneTest, ButtonsReachTheirStates) {
    struct Case {
        std::vector<std::string> taps;
        Quillo::GameState state;
        bool reloads;
    };
    const std::vector<Case> cases = {
        {{"SettingsButton"}, Quillo::GameState::SETTINGS, false},
        {{"SettingsButton", "CloseSettingsButton"}, Quillo::GameState::MENU, false},
        {{"ShopButton"}, Quillo::GameState::SHOP, false},
        {{"ShopButton", "ShopBackButton"}, Quillo::GameState::MENU, false},
    };
    for (const Case& c : cases) {
        // Each case builds the scene again because the one before may have ended elsewhere: the
        // first ends in SETTINGS, while the second has to start from the menu.
        Build();
        for (const std::string& b : c.taps) Tap(b);
        EXPECT_EQ(State(), c.state) << c.taps.back();
        // A missing ShopManager counts as a closed shop, and the null test comes first so that the
        // instance isn't dereferenced. The shop must be active in just the case that ends in SHOP.
        EXPECT_EQ(Quillo::ShopManager::instance.Get() &&
                      Quillo::ShopManager::instance->gameObject()->activeInHierarchy(),
                  c.state == Quillo::GameState::SHOP)
            << c.taps.back();
    }
}

TEST_F(GameSceneTest, NextAndRetryReloadTheScene) {
    for (const char* button : {"NextButton", "RetryButton"}) {
        Build();
        Quillo::UIManager* ui = Quillo::UIManager::instance.Get();
        // The name is wrapped in a std::string because comparing two char pointers would compare
        // addresses, not text. The manager is then called directly to open the panel, in place of
        // playing a level to its end.
        if (std::string(button) == "NextButton")
            ui->SetLevelComplete(3);
        else
            ui->SetGameover();
        Frames(120);  // let the panel's entrance animation finish
        // Build loads the scene too, so the counter is read after it. The tap must then add
        // exactly one load, and a button that reloaded twice would fail.
        const int loads = engine::SceneManager::loadCount();
        Tap(button);
        EXPECT_EQ(engine::SceneManager::loadCount(), loads + 1) << button;
        EXPECT_EQ(State(), Quillo::GameState::MENU) << button;
        EXPECT_EQ(Runners(), 1) << button;
    }
}

TEST_F(GameSceneTest, VibrationButtonTogglesTheSetting) {
    Build();
    Tap("SettingsButton");
    // The checks compare with the value found here, not with a fixed one, and the second tap puts
    // the setting back as it was.
    const bool before = VibrationManager::canVibrate;
    Tap("VibrationButton");
    EXPECT_NE(VibrationManager::canVibrate, before);
    Tap("VibrationButton");
    EXPECT_EQ(VibrationManager::canVibrate, before);
}

}  // namespace scenetest

namespace scenetest {

// A coin in the squad's path is taken once and credited; one off to the side stays.
TEST_F(GameSceneTest, CoinsInThePathAreTakenOnce) {
    Build();
    const glm::vec3 squadAt = Squad()->transform()->position();
    CoinBuildSettings settings;
    settings.coinLayer = tumbleguard::layers::kCoin;
    engine::GameObject* inPath = LevelElementFactory::BuildCoin(settings);
    // Both coins lie 4 units ahead of the squad, and the second is also 4 units to the side, so
    // only the sideways offset decides which one is taken.
    inPath->transform()->SetPosition(squadAt + glm::vec3(0.f, 0.f, 4.f));
    engine::GameObject* aside = LevelElementFactory::BuildCoin(settings);
    aside->transform()->SetPosition(squadAt + glm::vec3(4.f, 0.f, 4.f));
    // Refs are held so that the assertions below can tell whether a coin still exists before it is
    // read.
    const engine::Ref<Coin> pathCoin(inPath->GetComponent<Coin>());
    const engine::Ref<Coin> asideCoin(aside->GetComponent<Coin>());
    // The balance is shared by the whole class, so the test measures the change from here and not
    // a total.
    const int coins = Quillo::UIManager::COINS;
    Tap("PlayButton");
    Frames(90);
    const int value = static_cast<int>(tumbleguard::CurrentGameData()->Tuning("coinValue"));
    // Equality catches a coin credited twice as well as one not credited. It also relies on the
    // run crediting no other coin within these frames.
    EXPECT_EQ(Quillo::UIManager::COINS, coins + value);
    ASSERT_TRUE(pathCoin);  // taken coins linger a while for their burst
    EXPECT_TRUE(pathCoin->collected());
    ASSERT_TRUE(asideCoin);
    EXPECT_FALSE(asideCoin->collected());
}

}  // namespace scenetest
