// The reward button through the bridge to the coins and the shop, and the ads settings object.
#include <gtest/gtest.h>

#include "AdFixture.h"
#include "core/GameFlow.h"
#include "core/ServiceRequests.h"
#include "game_flow/ShopManager.h"
#include "platform/ui/Button.h"
#include "services/ads/AdManager.h"
#include "services/ads/RewardVideoButton.h"

namespace adtest {
namespace {

using Nembra::OrvDigital::AdManager;
using Nembra::OrvDigital::RewardVideoButton;

// The tests share one setup: a reward tag served at /reward whose inline ad plays a local sound
// file, so a press can run from request to credit without an outside server.
class RewardVideoButtonTest : public AdTest {
  public:
    void SetUp() override {
        AdTest::SetUp();
        AdManager::ResetStatics();
        // This pointer is static and outlives a test, so it is cleared here and again in TearDown;
        // otherwise a test without a shop could see the previous test's one.
        Quillo::ShopManager::instance = nullptr;
        Serve("/ad.mp3", Wav(2.f));
        Serve("/reward", InlineVast(Url("/ad.mp3")));
    }
    void TearDown() override {
        AdTest::TearDown();
        AdManager::ResetStatics();
        Quillo::ShopManager::instance = nullptr;
    }
    // Returns the Button rather than the RewardVideoButton, so tests press it with Click() and
    // exercise the click wiring too.
    engine::Button* BuildButton() {
        auto* go = engine::GameObject::Create("FreeCoins");
        go->AddComponent<engine::RectTransform>();
        auto* button = go->AddComponent<engine::Button>();
        go->AddComponent<RewardVideoButton>();
        return button;
    }
    // A shop whose unlock button can be afforded from 2000 coins: opening it shows the balance.
    engine::Button* BuildShop() {
        auto* shop = engine::GameObject::Create("Shop")->AddComponent<Quillo::ShopManager>();
        shop->itemPrice = 2000;
        auto* unlock = engine::GameObject::Create("Unlock");
        unlock->AddComponent<engine::RectTransform>();
        shop->unlockRandomButton = unlock->AddComponent<engine::Button>();
        shop->buttonsParent = engine::GameObject::Create("Items")->transform();
        // The item list gets its one child before OpenShop() runs, so the shop does not open on an
        // empty list.
        engine::GameObject::Create("Locked", shop->buttonsParent.Get());
        shop->OpenShop();
        return shop->unlockRandomButton.Get();
    }
};

TEST_F(RewardVideoButtonTest, OnePressIsOneRequestAndASecondBeforeTheAdIsIgnored) {
    BuildAll();
    ConfigureTags("/reward", "/reward");
    engine::Button* button = BuildButton();
    button->Click();
    EXPECT_TRUE(bridge->loadingrewardad);
    EXPECT_EQ(OrvAdBridge::rewardType, RewardType::SHOP_FREE_COINS);
    EXPECT_FALSE(OrvAdBridge::source);
    // The first click has already set loadingrewardad, with no frame run in between, so this one
    // arrives while a request is pending and the hit count must stay at 1.
    button->Click();
    Frame();
    EXPECT_EQ(Hits("/reward"), 1);
}

TEST_F(RewardVideoButtonTest, WithNoAdToDeliverThePressShowsTheMessageAndCreditsNothing) {
    BuildAll();  // no configuration stored
    BuildButton()->Click();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(message->activeSelf());
    EXPECT_EQ(Quillo::GameFlow::COINS, 0);
    EXPECT_FALSE(bridge->loadingrewardad);
}

TEST_F(RewardVideoButtonTest, ACompletedRewardedAdCreditsOnceAndOpensTheShop) {
    BuildAll();
    Listen();
    ConfigureTags("/reward", "/reward");
    engine::Button* unlock = BuildShop();
    engine::Button* button = BuildButton();
    Frame();  // the shop starts
    // Checked before the press so that the later interactable check proves a change: the balance
    // starts below the price of 2000 and the reward has to lift it.
    ASSERT_FALSE(unlock->interactable);
    int watchedHook = 0;
    AdManager::onRewardVideoWatched.Connect([&] { ++watchedHook; });
    button->Click();
    // Waits at most 300 frames. A failure ends the wait as well as a completion, so the order
    // check below reports what happened instead of a timeout.
    ASSERT_TRUE(FramesUntil([&] { return events.complete + events.failed > 0; }, 5 * 60));
    EXPECT_EQ(events.order, "LSC");
    EXPECT_EQ(Quillo::GameFlow::COINS, OrvAdBridge::kFreeCoinsReward);
    EXPECT_TRUE(unlock->interactable);  // the shop was refreshed with the new balance
    EXPECT_EQ(watchedHook, 0);          // the hook adds nothing
    // Runs 120 more frames so that a late second credit would show up as a balance above one
    // reward.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(Quillo::GameFlow::COINS, OrvAdBridge::kFreeCoinsReward);
}

TEST_F(RewardVideoButtonTest, OneAdManagerPerSceneAndNoneKeptOverAReload) {
    auto* first = engine::GameObject::Create("AdManager")->AddComponent<AdManager>();
    // Held through a Ref, not a raw pointer, because this component is expected to be gone after
    // the next frame and the Ref can then be tested.
    engine::Ref<AdManager> second = engine::GameObject::Create("AdManager2")->AddComponent<AdManager>();
    EXPECT_EQ(AdManager::instance.Get(), first);
    Frame();
    EXPECT_FALSE(second);
    EXPECT_FALSE(first->gameObject()->dontDestroyOnLoad);
}

}  // namespace
}  // namespace adtest
