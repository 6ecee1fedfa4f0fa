// The real game scene, played through the screen: coins buy a skin in the shop and a squad
// upgrade on the menu, the sound goes off in the settings; after a restart (store closed and
// reopened, statics reset, scene rebuilt) the squad wears the skin, starts one runner larger
// and the sound stays off. Also the designer data's shop section and its load errors.
#include <set>

#include "GameSceneFixture.h"
#include "core/PlayerPrefsManager.h"
#include "feedback/Audio_Manager.h"
#include "game_flow/ShopButton.h"
#include "game_flow/ShopManager.h"
#include "game_flow/SoundsButton.h"
#include "game_flow/SquadUpgrader.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scene/LevelData.h"
#include "scene/RunnerSkins.h"
#include "squad/RunnerSkinManager.h"
#include "support/ScopedTempDir.h"

namespace scenetest {
namespace {

// One test plays the scene by tapping named objects and reading the results back through the
// helpers here, then closes the store, resets the statics and builds again from the same file. The
// other skips the screen and feeds small JSON texts straight to the shop reader. The sound state
// is static and outlives a test, so TearDown puts it back on and closes the store before the base
// fixture cleans up.
class ShopScenarioTest : public GameSceneTest {
  protected:
    void TearDown() override {
        engine::PlayerPrefs::Close();
        Quillo::SoundsButton::state = true;
        GameSceneTest::TearDown();
    }
    // The set folds equal skins together, so a result of one element means the whole squad wears
    // that skin. It relies on the squad's first Runners() children being the runners, each with a
    // RunnerSkinManager.
    static std::set<int> SkinsWorn() {
        std::set<int> worn;
        for (int i = 0; i < Runners(); ++i)
            worn.insert(Squad()
                            ->transform()
                            ->GetChild(i)
                            ->gameObject()
                            ->GetComponent<RunnerSkinManager>()
                            ->GetSkinIndex());
        return worn;
    }
    // A missing object or label gives a marker text, so the comparison fails with a readable
    // message instead of a null dereference.
    static std::string TextOf(const std::string& name) {
        engine::GameObject* go = Named(name);
        engine::Text* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "<missing>";
    }
    // Item 0 is skipped because it can be worn without buying. Returns the lowest unlocked index,
    // which is the roulette's prize as long as only one unlock has been bought, or -1 if there is
    // none.
    static int NewlyUnlocked(int items) {
        for (int i = 1; i < items; ++i)
            if (Quillo::PlayerPrefsManager::GetItemUnlockedState(i) == 1) return i;
        return -1;
    }
};

TEST_F(ShopScenarioTest, CoinsBuyASkinAndAnUpgradeThatSurviveARestart) {
    engine::test::ScopedTempDir dir("shop_scenario");
    const auto prefsFile = dir.Path() / "prefs.json";
    // Opened before Build so that the scene reads its saved values from this new, empty store.
    engine::PlayerPrefs::Open(prefsFile);
    const tumbleguard::ShopSpec& prices = tumbleguard::CurrentGameData()->shop;
    const int items = static_cast<int>(tumbleguard::RunnerSkinLooks().size());
    ASSERT_GE(items, 8);
    Build();
    ASSERT_EQ(Runners(), 1);
    ASSERT_EQ(TextOf("UpgradeLevel"), "lvl 1");
    ASSERT_EQ(TextOf("UpgradePrice"), std::to_string(prices.squadPrices[0]));

    // Earned coins, as the coin flight credits them.
    const int earned = prices.itemPrice + prices.squadPrices[0] + 7;
    // The sum pays for one skin and the first upgrade with 7 coins over, so each later balance is
    // known exactly.
    Quillo::UIManager::AddCoins(earned);

    Tap("ShopButton");
    ASSERT_EQ(State(), Quillo::GameState::SHOP);
    Tap("UnlockButton");
    // The price is taken at the tap, before the roulette has run; the prize is only looked up
    // after the frames below.
    EXPECT_EQ(Quillo::UIManager::COINS, earned - prices.itemPrice);
    Frames(200);  // the roulette
    const int won = NewlyUnlocked(items);
    // Stops here on -1, since the index is used below to build an item name.
    ASSERT_GT(won, 0);
    EXPECT_EQ(SkinsWorn(), std::set<int>{won}) << "the unlocked skin is worn at once";
    // Switching to item 0 and back shows that both owned skins can be chosen. It ends on the won
    // one, so the upgrade and restart checks cannot pass on the default skin.
    Tap("ShopItem0");
    EXPECT_EQ(SkinsWorn(), std::set<int>{0});
    Tap("ShopItem" + std::to_string(won));
    EXPECT_EQ(SkinsWorn(), std::set<int>{won});
    Tap("ShopBackButton");
    ASSERT_EQ(State(), Quillo::GameState::MENU);

    Tap("UpgradeButton");
    EXPECT_EQ(Runners(), 2);
    EXPECT_EQ(SkinsWorn(), std::set<int>{won}) << "the new runner wears the squad's skin";
    EXPECT_EQ(TextOf("UpgradeLevel"), "lvl 2");
    // Works out to the 7 spare coins.
    const int left = earned - prices.itemPrice - prices.squadPrices[0];
    EXPECT_EQ(Quillo::UIManager::COINS, left);

    Tap("SettingsButton");
    ASSERT_EQ(State(), Quillo::GameState::SETTINGS);
    Tap("SoundToggle");
    EXPECT_FALSE(Quillo::SoundsButton::IsSoundOn());
    Tap("CloseSettingsButton");
    Frames(2);  // the store is written at the end of a frame

    // Restart: a new process reads everything back from the file.
    engine::PlayerPrefs::Close();
    // The store is closed first so the file is complete before memory is cleared.
    engine::Engine::ResetForTests();
    Quillo::UIManager::ResetStatics();
    // Set to on by hand, so that finding the sound off after Build proves the value came from the
    // file.
    Quillo::SoundsButton::state = true;
    engine::PlayerPrefs::Open(prefsFile);
    Build();
    EXPECT_EQ(Quillo::UIManager::COINS, left);
    EXPECT_EQ(Runners(), 2) << "one upgrade: one extra runner at the start";
    EXPECT_EQ(SkinsWorn(), std::set<int>{won});
    EXPECT_EQ(TextOf("UpgradeLevel"), "lvl 2");
    EXPECT_EQ(TextOf("UpgradePrice"), std::to_string(prices.squadPrices[1]));
    EXPECT_FALSE(Quillo::SoundsButton::IsSoundOn());
    ASSERT_TRUE(Audio_Manager::instance);
    // The saved choice must reach the audio manager as well as the button's own flag.
    EXPECT_TRUE(Audio_Manager::instance->soundMute);

    Tap("ShopButton");
    Quillo::ShopManager* shop = Quillo::ShopManager::instance.Get();
    ASSERT_TRUE(shop);
    ASSERT_EQ(static_cast<int>(shop->shopButtons.size()), items);
    for (int i = 0; i < items; ++i) {
        engine::GameObject* item = Named("ShopItem" + std::to_string(i));
        ASSERT_TRUE(item);
        // Owned and worn are separate: items 0 and won can both be pressed, but only the worn one
        // shows its contour.
        EXPECT_EQ(item->GetComponent<engine::Button>()->interactable, i == 0 || i == won) << i;
        EXPECT_EQ(item->GetComponent<Quillo::ShopButton>()->contour->gameObject()->activeSelf(), i == won)
            << i;
    }
    // Too few coins for another unlock: the button is there but does not sell.
    EXPECT_LT(left, prices.itemPrice);
    Tap("UnlockButton");
    EXPECT_EQ(Quillo::UIManager::COINS, left);
    // No roulette may start either, not just no charge.
    EXPECT_FALSE(shop->unlocking);
}

// The shop text is pasted in as the raw JSON value of the "shop" key, so it need not be an object.
// The error is compared whole, wording included.
struct ShopSectionCase {
    const char* shop;
    const char* error;  // "" when it loads
};

TEST_F(ShopScenarioTest, TheShopSectionIsCheckedWhenTheDataLoads) {
    // Holds the other sections without the outer braces, which are added below when the shop text
    // is joined on.
    const std::string road = R"("tuning": {}, "chunks": [], "finish": {}, "levels": [])";
    // The first case is the accepted one. In [300, 200] both prices are in range and only their
    // order is wrong, and the misspelt key comes with every required field so that nothing else
    // can be reported. 99999999999 does not fit a 32-bit int, so the message shows the range is
    // judged on the number as written, not on a narrowed copy.
    for (ShopSectionCase c : {
             ShopSectionCase{R"({"itemPrice": 250, "rewardAmount": 3000, "squadPrices": [100, 200]})", ""},
             ShopSectionCase{R"({"itemPrice": 0, "rewardAmount": 3000, "squadPrices": [100, 200]})",
                             "levels.json: shop.itemPrice: value 0 is outside 1 to 100000000"},
             ShopSectionCase{R"({"itemPrice": 2.5, "rewardAmount": 3000, "squadPrices": [100, 200]})",
                             "levels.json: shop.itemPrice: expected a whole number of coins, found 2.5"},
             ShopSectionCase{R"({"itemPrice": 250, "rewardAmount": 3000, "squadPrices": [100, -1]})",
                             "levels.json: shop.squadPrices[1]: value -1 is outside 1 to 100000000"},
             ShopSectionCase{R"({"itemPrice": 250, "rewardAmount": 3000, "squadPrices": [300, 200]})",
                             "levels.json: shop.squadPrices[1]: a price below the one before it (300)"},
             ShopSectionCase{R"({"itemPrice": 250, "rewardAmount": 3000, "squadPrices": [100]})",
                             "levels.json: shop.squadPrices: expected 2 to 100 prices, found 1"},
             ShopSectionCase{R"({"itemPrice": 250, "rewardAmount": 3000})",
                             "levels.json: shop: missing field \"squadPrices\""},
             ShopSectionCase{
                 R"({"itemPrice": 250, "rewardAmount": 3000, "squadPrices": [1, 2], "itemprice": 3})",
                 "levels.json: shop.itemprice: unknown shop value (misspelt?)"},
             ShopSectionCase{R"([1, 2])", "levels.json: shop: expected an object, found array"},
             ShopSectionCase{R"({"itemPrice": 99999999999, "rewardAmount": 3000, "squadPrices": [1, 2]})",
                             "levels.json: shop.itemPrice: value 99999999999 is outside 1 to 100000000"},
         }) {
        // A new spec for each case, so no values carry over from the one before.
        tumbleguard::ShopSpec spec;
        const engine::Json root = engine::Json::parse("{" + road + R"(, "shop": )" + c.shop + "}");
        EXPECT_EQ(tumbleguard::ReadShopSpec(root, "levels.json", &spec), c.error) << c.shop;
    }
    // The shipped file has its section, and road-only data falls back to the defaults.
    const tumbleguard::ShopSpec& shipped = tumbleguard::CurrentGameData()->shop;
    EXPECT_GT(shipped.itemPrice, 0);
    EXPECT_GE(shipped.squadPrices.size(), 2u);
    tumbleguard::ShopSpec spec;
    // A missing section is no error and gives the default prices, unlike a section that is present
    // but lacks a field, which is refused above.
    EXPECT_EQ(tumbleguard::ReadShopSpec(engine::Json::parse("{}"), "levels.json", &spec), "");
    EXPECT_EQ(spec.squadPrices, tumbleguard::DefaultShopSpec().squadPrices);
}

}  // namespace
}  // namespace scenetest
