// Squad upgrade: the price steps and labels, the button's balance bound, the runners it adds at
// once and at the next start, and stored levels the table cannot price.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "game_flow/SquadUpgrader.h"
#include "game_flow/UIManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/core/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/Text.h"
#include "squad/SquadFormation.h"

namespace {

using Quillo::SquadUpgrader;
using Quillo::UIManager;

// Runs a SquadUpgrader against a real squad, menu and stored prefs, all assembled in code. Build
// stores the balance, wires the objects as one construction, adds the scene's runner and runs a
// frame; the tests then click the button or call the purchase directly and compare labels, coins,
// saved level and runner count. The UIManager statics and the purchase event outlive the objects,
// so the fixture clears them both before and after a test. A test that builds a second scene must
// reset the engine and the UIManager statics itself first.
class SquadUpgraderTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        UIManager::ResetStatics();
        SquadUpgrader::OnSquadUpgradePurchased.Clear();
        // The formation receives only a raw pointer to this template, so the fixture owns it; as a
        // member it outlives TearDown.
        runnerTemplate = std::make_unique<engine::Template>(
            "UpgradeTestRunner", [] { return engine::GameObject::Create("Runner"); });
    }
    void TearDown() override {
        // The base teardown runs before the statics are reset, so whatever it still changes in
        // UIManager or the event is wiped as well.
        EngineTest::TearDown();
        UIManager::ResetStatics();
        SquadUpgrader::OnSquadUpgradePurchased.Clear();
    }

    // A menu with the upgrade and a squad of one runner, as a freshly loaded scene has them.
    void Build(int coins, std::vector<int> prices = {100, 200, 400}) {
        // The balance is stored before UIManager exists, and the tests then expect to find it in
        // UIManager::COINS.
        engine::PlayerPrefs::SetInt("COINS", coins);
        // The fields below are filled in after each AddComponent, so the whole menu is bracketed
        // as one construction. The upgrader must not come up with an empty price table or null
        // labels.
        engine::World::BeginConstruction();
        ui = engine::GameObject::Create("UIManager")->AddComponent<UIManager>();
        ui->MENU = engine::GameObject::Create("Menu")->AddComponent<engine::PanelGroup>();
        squad = engine::GameObject::Create("Squad");
        formation = squad->AddComponent<SquadFormation>();
        formation->runnerPrefab = runnerTemplate.get();
        formation->radiusFactor = 0.3f;
        formation->angleFactor = 1.f;
        formation->groupAmountBubble = engine::GameObject::Create("Bubble");
        auto* menu = engine::GameObject::Create("Upgrade", ui->MENU->transform());
        upgrader = menu->AddComponent<SquadUpgrader>();
        upgrader->squadFormation = formation;
        upgrader->squadPrices = std::move(prices);
        upgrader->squadLevelText =
            engine::GameObject::Create("Level", menu->transform())->AddComponent<engine::Text>();
        upgrader->squadPriceText =
            engine::GameObject::Create("Price", menu->transform())->AddComponent<engine::Text>();
        button = menu->AddComponent<engine::Button>();
        upgrader->squadButton = button;
        // Click() reaches the purchase through this handler and respects interactable, while a
        // direct call to PurchaseSquadUpgrade skips that check. The tests use both routes.
        button->onClick.Add(upgrader, &SquadUpgrader::PurchaseSquadUpgrade);
        engine::World::EndConstruction();
        formation->AddInitialRunners(1);  // the scene's first runner
        Frames(1);
    }
    // Counts the direct children of the squad, so any other object parented there would pass for a
    // runner. The bubble is a root object for that reason to hold.
    int Runners() const { return squad->transform()->childCount(); }
    std::string LevelLabel() const { return upgrader->squadLevelText->text; }
    std::string PriceLabel() const { return upgrader->squadPriceText->text; }

    std::unique_ptr<engine::Template> runnerTemplate;
    UIManager* ui = nullptr;
    engine::GameObject* squad = nullptr;
    SquadFormation* formation = nullptr;
    SquadUpgrader* upgrader = nullptr;
    engine::Button* button = nullptr;
};

TEST_F(SquadUpgraderTest, EachPurchaseStepsThePriceAndAddsARunnerAtOnce) {
    Build(10000);
    std::vector<int> raised;
    const engine::EventConnection c =
        SquadUpgrader::OnSquadUpgradePurchased.Connect([&](int l) { raised.push_back(l); });
    struct Step {
        const char* level;
        const char* price;
        bool enabled;
        int coins;
        int runners;
    };
    // Every listed price can be bought, the last one included; then the table is done.
    const Step steps[] = {{"lvl 1", "100", true, 10000, 1},
                          {"lvl 2", "200", true, 9900, 2},
                          {"lvl 3", "400", true, 9700, 3},
                          {"MAX", "", false, 9300, 4}};
    // Row i is the state after i clicks, checked before the next click: 10000 - 100 = 9900, - 200
    // = 9700, - 400 = 9300. The saved level i is also the index of the next price, and the label
    // shows i + 1 until the index reaches the end of the table.
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& st = steps[i];
        EXPECT_EQ(LevelLabel(), st.level) << i;
        EXPECT_EQ(PriceLabel(), st.price) << i;
        EXPECT_EQ(button->interactable, st.enabled) << i;
        EXPECT_EQ(UIManager::COINS, st.coins) << i;
        EXPECT_EQ(Runners(), st.runners) << i;
        EXPECT_EQ(engine::PlayerPrefs::GetInt("SquadLevel"), static_cast<int>(i)) << i;
        button->Click();
    }
    // The event is static and the handler holds a reference to the local vector, so it must be
    // disconnected before the vector goes out of scope.
    SquadUpgrader::OnSquadUpgradePurchased.Disconnect(c);
    // The last click hit a disabled button: nothing more was bought.
    EXPECT_EQ(raised, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(UIManager::COINS, 9300);
    // The new balance has to be written to the prefs too, not just held in the static.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("COINS"), 9300);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SquadLevel"), 3);
}

// The balance is set against the first default price, 100; enabled also says whether the direct
// purchase goes through.
struct BalanceCase {
    int coins;
    bool enabled;
};

TEST_F(SquadUpgraderTest, TheButtonNeedsTheWholePrice) {
    for (BalanceCase c : {BalanceCase{99, false}, BalanceCase{100, true}, BalanceCase{101, true},
                          BalanceCase{0, false}, BalanceCase{-5, false}}) {
        // The case with 100 coins saves squad level 1. If that survived, the case with 101 would
        // start at level 1, face a price of 200 and fail.
        engine::Engine::ResetForTests();
        UIManager::ResetStatics();
        Build(c.coins);
        EXPECT_EQ(button->interactable, c.enabled) << c.coins;
        // A purchase asked for past the button still never spends more than the balance.
        upgrader->PurchaseSquadUpgrade();
        // 100 coins leave 0 and 101 leave 1. A refused purchase leaves the balance exactly as it
        // was, so -5 stays -5 and is not raised to zero.
        EXPECT_EQ(UIManager::COINS, c.enabled ? c.coins - 100 : c.coins) << c.coins;
        EXPECT_EQ(upgrader->squadLevel, c.enabled ? 1 : 0) << c.coins;
        EXPECT_EQ(Runners(), c.enabled ? 2 : 1) << c.coins;
    }
}

TEST_F(SquadUpgraderTest, ALevelStartsWithAsManyExtraRunnersAsTheSquadLevel) {
    for (int level : {0, 1, 2}) {
        engine::Engine::ResetForTests();
        UIManager::ResetStatics();
        // The level goes in after the reset and before Build, because the upgrader picks it up
        // while the scene comes up.
        engine::PlayerPrefs::SetInt("SquadLevel", level);
        // With no coins nothing can be bought, so the extra runners can only come from the stored
        // level. Level 2 is the last one that still has a price, and it reads "lvl 3".
        Build(0);
        EXPECT_EQ(Runners(), 1 + level) << level;
        EXPECT_EQ(LevelLabel(), "lvl " + std::to_string(level + 1));
    }
}

// stored is what the prefs hold and read is what squadLevel becomes, bounded to 0 up to the number
// of prices: with three prices 7 reads as 3 and -4 as 0. runners is the scene's one plus read.
struct StoredCase {
    int stored;
    int read;
    int runners;
    const char* level;
    const char* price;
};

// The bound must be applied before the level is used as an index, a label number or a runner
// count: with INT_MAX, adding one would overflow and the squad would be filled without end. It
// applies in memory only, so the prefs keep the odd value.
TEST_F(SquadUpgraderTest, StoredLevelsTheTableCannotPriceShowMaxAndNeverOverrun) {
    for (StoredCase c : {StoredCase{3, 3, 4, "MAX", ""}, StoredCase{7, 3, 4, "MAX", ""},
                         StoredCase{INT_MAX, 3, 4, "MAX", ""}, StoredCase{-4, 0, 1, "lvl 1", "100"}}) {
        engine::Engine::ResetForTests();
        UIManager::ResetStatics();
        engine::PlayerPrefs::SetInt("SquadLevel", c.stored);
        Build(100000);
        EXPECT_EQ(upgrader->squadLevel, c.read) << c.stored;
        EXPECT_EQ(Runners(), c.runners) << c.stored;
        EXPECT_EQ(LevelLabel(), c.level) << c.stored;
        EXPECT_EQ(PriceLabel(), c.price) << c.stored;
        if (c.read >= 3) {
            EXPECT_FALSE(button->interactable);
            upgrader->PurchaseSquadUpgrade();  // no price to charge
            EXPECT_EQ(UIManager::COINS, 100000);
        }
        // What was saved is kept as saved.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("SquadLevel"), c.stored);
    }
}

// An empty table counts as finished from the start. A price of INT_MIN is below any balance, so
// comparing coins with the price alone would allow the sale, and 1000 - INT_MIN does not fit an
// int. The entry has to be refused for being negative, and the valid prices after it are not
// reached.
TEST_F(SquadUpgraderTest, AnEmptyOrNegativelyPricedTableSellsNothing) {
    Build(1000, {});
    EXPECT_EQ(LevelLabel(), "MAX");
    EXPECT_FALSE(button->interactable);
    upgrader->PurchaseSquadUpgrade();
    EXPECT_EQ(UIManager::COINS, 1000);
    engine::Engine::ResetForTests();
    UIManager::ResetStatics();
    Build(1000, {INT_MIN, 5, 6});
    EXPECT_FALSE(button->interactable);
    upgrader->PurchaseSquadUpgrade();
    EXPECT_EQ(UIManager::COINS, 1000);
    EXPECT_EQ(upgrader->squadLevel, 0);
}

TEST_F(SquadUpgraderTest, EnteringTheMenuRefreshesTheButtonWithTheBalance) {
    Build(50);
    EXPECT_FALSE(button->interactable);
    // 50 + 50 meets the first price of 100 exactly, yet the button keeps its old state until
    // SetMenu announces the menu.
    UIManager::AddCoins(50);
    EXPECT_FALSE(button->interactable) << "coins alone do not refresh it";
    ui->SetMenu();
    EXPECT_TRUE(button->interactable);
    engine::LogCapture log;
    button->Click();
    // Each line is looked up on its own, so their order is not checked here.
    for (const char* line :
         {"purchasing squad upgrade at price: 100", "old squad level: 0", "new squad level: 1",
          "saved squad data", "updated ui", "adding squad initial runner", "added squad initial runner"})
        EXPECT_TRUE(log.Contains(line)) << line;
}

TEST_F(SquadUpgraderTest, AReloadedMenuLeavesOneRefreshHandler) {
    Build(0);
    engine::DestroyImmediate(upgrader->gameObject());
    // The baseline is taken once the first upgrader is gone, so it holds only handlers that belong
    // to others. The second upgrader must add exactly one and take it away again when destroyed,
    // or the event would keep a handler for a dead component.
    const size_t before = UIManager::onMenuSet.HandlerCount();
    engine::World::BeginConstruction();
    // This upgrader gets no labels, button, prices or formation, so it must also come up without
    // them.
    auto* again = engine::GameObject::Create("Upgrade")->AddComponent<SquadUpgrader>();
    engine::World::EndConstruction();
    EXPECT_EQ(UIManager::onMenuSet.HandlerCount(), before + 1);
    engine::DestroyImmediate(again->gameObject());
    EXPECT_EQ(UIManager::onMenuSet.HandlerCount(), before);
}

}  // namespace
