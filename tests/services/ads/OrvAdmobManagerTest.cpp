// The ads SDK's formats manager over a scripted network: start-up, the banner's cycle, show
// requests without an ad, the retry back-off, the app-open guards and expiry, and what reaches
// the bridge (game time, rewards), with each ad opening and ending at most once upward.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AdFixture.h"
#include "core/ServiceRequests.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/DevAdNetwork.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "services/ads/AdmobFormats.h"
#include "services/ads/OrvAdmobManager.h"
#include "support/BackendProcess.h"
#include "support/ScriptedAdNetwork.h"

namespace adtest {
namespace {

using engine::AdFormat;
using engine::AdPresenter;
using engine::test::ScriptedAdNetwork;
using Answer = ScriptedAdNetwork::Answer;
using Nembra::OrvDigital::AdmobFormats;
using Nembra::OrvDigital::OrvAdmobManager;

class OrvAdmobManagerTest : public AdTest {
  public:
    void SetUp() override {
        AdTest::SetUp();
        engine::LocalClock::SetSource([this] { return now; });
        Wire();
    }
    // The scripted network under the SDK, the factory the scene sets, the shop's counter.
    void Wire() {
        net = ScriptedAdNetwork::Install();
        AdmobFormats::factory = [this](engine::GameObject& go) {
            manager = go.AddComponent<OrvAdmobManager>();
            return manager;
        };
        Quillo::ServiceRequests::shopOpenRequested.Connect([this] { ++shopOpened; });
    }
    // A clean engine, SDK and ad stack for the next case of a table.
    void NextCase() {
        engine::Engine::ResetForTests();
        ResetAll();
        manager = nullptr;
        events = {};
        shopOpened = 0;
        Wire();
    }
    void TearDown() override {
        engine::LocalClock::SetSource({});
        AdTest::TearDown();
    }

    // The scene's ad stack with the SDK as provider; the manager comes up as a stored
    // configuration brings it, and the SDK has answered its first loads.
    void StartSdk(const char* flagAdmob = "1") {
        BuildAll();
        Listen();
        Configure(std::string("\"flag_admob\": ") + flagAdmob);
        Orv_GlobalRef::AD_PROVIDER();
        ASSERT_TRUE(manager);
        Settle();
        ASSERT_TRUE(engine::MobileAds::IsInitialized());
        initializedAt = engine::Time::timeExact;
    }
    // Enough frames for every answer and event in the SDK's queue to arrive.
    static void Settle() {
        for (int i = 0; i < 30; ++i) Frame();
    }
    // Real (unscaled) seconds in frames of 0.1 s: game time runs only while no ad stopped it.
    static void Advance(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) Frame(0.1f);
    }
    // Past the first seconds after initialisation, in which no app-open ad is shown.
    void PastSwitchBlock() {
        Advance(OrvAdmobManager::kInitialSwitchAdBlockSeconds + 0.2);
        ASSERT_FALSE(manager->initialRemoveSwitchAd);
    }
    static void Close() {
        engine::Button* close = AdPresenter::CloseButton();
        ASSERT_TRUE(close) << "no ad that may be closed is on screen";
        close->Click();
        Settle();
    }
    // Shows the held interstitial and closes it as soon as its close button appears.
    void ShowAndCloseInterstitial() {
        manager->ShowInterstitialAd();
        Settle();
        ASSERT_TRUE(AdPresenter::IsFullScreenShowing());
        Advance(AdPresenter::kInterstitialCloseDelay);
        Close();
    }
    int Loads(AdFormat format) const { return net->Loads(format); }
    bool AppOpenOnScreen() const {
        return AdPresenter::IsFullScreenShowing() && AdPresenter::FullScreenFormat() == AdFormat::AppOpen;
    }

    std::shared_ptr<ScriptedAdNetwork::State> net;
    engine::LocalClock::TimePoint now = engine::LocalClock::TimePoint{} + std::chrono::hours(24 * 365 * 50);
    OrvAdmobManager* manager = nullptr;
    double initializedAt = 0;
    int shopOpened = 0;
};

TEST_F(OrvAdmobManagerTest, TheProviderDecidesWhetherTheSdkStarts) {
    struct Case {
        const char* flagAdmob;
        bool starts;
    } cases[] = {{"0", false}, {"1", true}, {"2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("flag_admob ") + c.flagAdmob);
        AdmobFormats::factory = {};  // the manager is added by hand here, whatever the provider
        Configure(std::string("\"flag_admob\": ") + c.flagAdmob);
        engine::LogCapture logs;
        manager = engine::GameObject::Create("Sdk")->AddComponent<OrvAdmobManager>();
        Settle();
        EXPECT_EQ(engine::MobileAds::IsInitialized(), c.starts);
        EXPECT_EQ(logs.Count("[ADMOB]: admob initialized"), c.starts ? 1u : 0u);
        for (AdFormat format :
             {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
            EXPECT_EQ(Loads(format), c.starts ? 1 : 0) << engine::AdFormatName(format);
        // An app-open ad is never shown when the SDK did not start.
        manager->OnApplicationPause(false);
        EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
        NextCase();
    }
}

TEST_F(OrvAdmobManagerTest, InitialisationBringsTheBannerAndOneAdOfEachFormat) {
    engine::LogCapture logs;
    StartSdk();
    for (AdFormat format : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        EXPECT_EQ(Loads(format), 1) << engine::AdFormatName(format);
    EXPECT_TRUE(AdPresenter::IsBannerShowing());
    EXPECT_TRUE(manager->startedBannerView);
    EXPECT_EQ(manager->bannerView->position(), engine::AdPosition::Bottom);
    EXPECT_EQ(manager->bannerView->size().width, engine::Screen::width());
    EXPECT_TRUE(player->CanShowAdmobInterstitial());
    EXPECT_TRUE(player->CanShowAdmobRewarded());
    EXPECT_TRUE(manager->appOpenAd);
    EXPECT_TRUE(manager->initialRemoveSwitchAd);
    for (const char* line : {"[ADMOB]: admob initialized", "[ADMOB]: Requesting Banner ad.",
                             "[ADMOB]: Banner ad loaded.", "[ADMOB]: Banner ad recorded an impression.",
                             "[ADMOB]: Banner ad received a paid event. (currency: USD, value: 1500",
                             "[ADMOB]: Requesting Interstitial ad.", "[ADMOB]: Interstitial ad loaded.",
                             "[ADMOB]: Requesting Rewarded ad.", "[ADMOB]: Rewarded ad loaded.",
                             "[ADMOB]: Requesting AppOpen ad.",
                             "[ADMOB]: AppOpen ad loaded. Please background the app and return."})
        EXPECT_EQ(logs.Count(line), 1u) << line;
    // Asking for the banner again once it started changes nothing.
    manager->CheckRequestBanner();
    Settle();
    EXPECT_EQ(Loads(AdFormat::Banner), 1);
}

// A new load retires the held interstitial (its field keeps the handle) and the held app-open ad
// (its field is cleared), while the held rewarded ad stays showable until the new one arrives.
TEST_F(OrvAdmobManagerTest, ANewLoadRetiresTheHeldAdExceptTheRewardedOne) {
    StartSdk();
    const engine::Ref<engine::InterstitialAd> interstitial = manager->interstitialAd;
    const engine::Ref<engine::RewardedAd> rewarded = manager->rewardedAd;
    const engine::Ref<engine::AppOpenAd> appOpen = manager->appOpenAd;
    ASSERT_TRUE(interstitial && rewarded && appOpen);
    manager->RequestAndLoadInterstitialAd();
    manager->RequestAndLoadRewardedAd();
    manager->RequestAndLoadAppOpenAd();
    EXPECT_TRUE(interstitial->isDestroyed());
    EXPECT_TRUE(manager->interstitialAd == interstitial) << "the field keeps the destroyed ad";
    EXPECT_TRUE(rewarded->CanShowAd());
    EXPECT_TRUE(appOpen->isDestroyed());
    EXPECT_FALSE(manager->appOpenAd);
    Settle();
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        EXPECT_EQ(Loads(format), 2) << engine::AdFormatName(format);
    EXPECT_TRUE(manager->interstitialAd && manager->interstitialAd->CanShowAd());
    EXPECT_TRUE(manager->rewardedAd && manager->rewardedAd->CanShowAd());
    EXPECT_TRUE(manager->appOpenAd && manager->appOpenAd->CanShowAd());
}

TEST_F(OrvAdmobManagerTest, TheBannerIsRenewedTwentySecondsAfterALoadOrAFailure) {
    struct Case {
        const char* name;
        Answer answer;
        const char* line;
    } cases[] = {
        {"loaded", Answer::Fill, "[ADMOB]: Banner ad loaded."},
        {"error", Answer::Error, "[ADMOB]: Banner ad failed to load with error: scripted banner error"},
        {"no fill", Answer::NoFill, "[ADMOB]: Banner ad failed to load with error: No fill."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*net)[AdFormat::Banner].mode = c.answer;
        engine::LogCapture logs;
        StartSdk();
        EXPECT_EQ(logs.Count(c.line), 1u);
        Advance(OrvAdmobManager::kBannerRenewSeconds - 1);
        EXPECT_EQ(Loads(AdFormat::Banner), 1);
        Advance(1);
        EXPECT_EQ(Loads(AdFormat::Banner), 2);
        // A minute later: one renewal every 20 s, never more.
        Advance(50);
        EXPECT_EQ(Loads(AdFormat::Banner), 4);
        NextCase();
    }
}

TEST_F(OrvAdmobManagerTest, ATappedBannerStopsGameTimeAndItsCloseLeavesOneRenewal) {
    StartSdk();
    Advance(5);
    ASSERT_TRUE(AdPresenter::BannerButton());
    AdPresenter::BannerButton()->Click();
    Settle();
    EXPECT_EQ(events.start, 1);
    EXPECT_EQ(engine::Time::timeScale, 0.f);
    // Game time is stopped under the content: the renewal due 15 s on waits for it.
    Advance(30);
    EXPECT_EQ(Loads(AdFormat::Banner), 1);
    engine::LogCapture logs;
    Close();
    EXPECT_EQ(logs.Count("[ADMOB]: Banner ad closed."), 1u);
    EXPECT_EQ(events.complete, 1);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    // The close replaced the renewal the load had scheduled: one new banner 20 s after the close,
    // then one every 20 s (each load answer a few frames late), not two chains of them.
    Advance(OrvAdmobManager::kBannerRenewSeconds - 0.5);
    EXPECT_EQ(Loads(AdFormat::Banner), 1);
    Advance(1);
    EXPECT_EQ(Loads(AdFormat::Banner), 2);
    Advance(OrvAdmobManager::kBannerRenewSeconds * 1.5);
    EXPECT_EQ(Loads(AdFormat::Banner), 3);
}

TEST_F(OrvAdmobManagerTest, AShowWithoutAReadyAdIsLoggedAndOnlyTheRewardedOneFails) {
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        (*net)[format].mode = Answer::NoFill;
    StartSdk();
    PastSwitchBlock();
    struct Case {
        const char* name;
        std::function<void()> show;
        const char* line;
        int failed;
    } cases[] = {
        {"interstitial", [this] { manager->ShowInterstitialAd(); },
         "[ADMOB]: Interstitial ad is not ready yet.", 0},
        {"rewarded", [this] { EXPECT_FALSE(manager->ShowRewardedAd()); },
         "[ADMOB]: Rewarded ad is not ready yet.", 1},
        {"app-open", [this] { manager->ShowAppOpenAd(); }, "[ADMOB]: appopen ad is not ready yet.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture logs;
        const int failedBefore = events.failed;
        c.show();
        EXPECT_EQ(logs.Count(c.line), 1u);
        EXPECT_EQ(events.failed - failedBefore, c.failed);
        EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
        EXPECT_FALSE(manager->blockAppOpenAd());
    }
    // Through the bridge, the failure shows the message panel and leaves game time running.
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    EXPECT_TRUE(message->activeSelf());
    EXPECT_FALSE(bridge->loadingrewardad);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
}

TEST_F(OrvAdmobManagerTest, FailedLoadsAreRetriedFiveTimesThenRestTwentySeconds) {
    struct Case {
        AdFormat format;
        int32_t OrvAdmobManager::*attempts;
        bool OrvAdmobManager::*pending;
        std::function<void(OrvAdmobManager&)> handleFailed;
        const char* line;
    } cases[] = {
        {AdFormat::Interstitial, &OrvAdmobManager::failedInterstitialRequestAttempts,
         &OrvAdmobManager::pendingInterstitialRequest,
         [](OrvAdmobManager& m) { m.HandleFailedInterstitialRequest(); },
         "[ADMOB]: Interstitial ad failed to load with error: scripted interstitial error"},
        {AdFormat::Rewarded, &OrvAdmobManager::failedRewardedRequestAttempts,
         &OrvAdmobManager::pendingRewardedRequest,
         [](OrvAdmobManager& m) { m.HandleFailedRewardedRequest(); },
         "[ADMOB]: Rewarded ad failed to load with error: scripted rewarded error"},
        {AdFormat::AppOpen, &OrvAdmobManager::failedSwitchRequestAttempts,
         &OrvAdmobManager::pendingSwitchRequest, [](OrvAdmobManager& m) { m.HandleFailedSwitchRequest(); },
         "[ADMOB]: AppOpen ad failed to load with error: scripted app_open error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::AdFormatName(c.format));
        (*net)[c.format].mode = Answer::Error;
        engine::LogCapture logs;
        StartSdk();
        EXPECT_EQ(Loads(c.format), OrvAdmobManager::kFailuresBeforeRest);
        EXPECT_EQ(logs.Count(c.line), 5u);
        EXPECT_TRUE(manager->*c.pending);
        EXPECT_EQ(manager->*c.attempts, 0);
        // Failures while the rest is pending are ignored.
        c.handleFailed(*manager);
        Settle();
        EXPECT_EQ(Loads(c.format), 5);
        Advance(OrvAdmobManager::kRetryRestSeconds - 1.5);
        EXPECT_EQ(Loads(c.format), 5);
        // After the rest the count starts over: two more failures, then a success, which keeps
        // the count where it is.
        (*net)[c.format].queue = {Answer::Error, Answer::Error};
        (*net)[c.format].mode = Answer::Fill;
        Advance(2);
        EXPECT_EQ(Loads(c.format), 8);
        EXPECT_FALSE(manager->*c.pending);
        EXPECT_EQ(manager->*c.attempts, 2);
        NextCase();
    }
}

TEST_F(OrvAdmobManagerTest, AShowFailureCountsAsAFailedLoadAndReloads) {
    struct Case {
        AdFormat format;
        int32_t OrvAdmobManager::*attempts;
        std::function<void(OrvAdmobManager&)> show;
        const char* line;
        int failedEvents;
    } cases[] = {
        {AdFormat::Interstitial, &OrvAdmobManager::failedInterstitialRequestAttempts,
         [](OrvAdmobManager& m) { m.ShowInterstitialAd(); },
         "[ADMOB]: Interstitial ad failed to show with error: scripted show error", 0},
        {AdFormat::Rewarded, &OrvAdmobManager::failedRewardedRequestAttempts,
         [](OrvAdmobManager& m) { EXPECT_TRUE(m.ShowRewardedAd()); },
         "[ADMOB]: Rewarded ad failed to show with error: scripted show error", 1},
        {AdFormat::AppOpen, &OrvAdmobManager::failedSwitchRequestAttempts,
         [](OrvAdmobManager& m) { m.ShowAppOpenAd(); },
         "[ADMOB]: AppOpen ad failed to show with error: scripted show error", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::AdFormatName(c.format));
        (*net)[c.format].queue = {Answer::ShowError};
        StartSdk();
        PastSwitchBlock();
        engine::LogCapture logs;
        c.show(*manager);
        EXPECT_TRUE(manager->blockAppOpenAd());
        Settle();
        EXPECT_EQ(logs.Count(c.line), 1u);
        EXPECT_EQ(manager->*c.attempts, 1);
        EXPECT_EQ(Loads(c.format), 2);
        EXPECT_EQ(events.failed, c.failedEvents);
        EXPECT_EQ(events.start + events.complete, 0);
        EXPECT_EQ(engine::Time::timeScale, 1.f);
        Advance(OrvAdmobManager::kAdFlagResetSeconds + 0.2);
        EXPECT_FALSE(manager->blockAppOpenAd());
        NextCase();
    }
}

TEST_F(OrvAdmobManagerTest, AnEmptyAnswerIsLoggedAndAskedAgainAfterTheRest) {
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        (*net)[format].queue = {Answer::NoFill};
    engine::LogCapture logs;
    StartSdk();
    for (const char* line : {"[ADMOB]: Interstitial ad failed to load.",
                             "[ADMOB]: Rewarded ad failed to load.", "[ADMOB]: AppOpen ad failed to load."})
        EXPECT_EQ(logs.Count(line), 1u) << line;
    EXPECT_FALSE(manager->CanShowInterstitialAd());
    EXPECT_EQ(manager->failedInterstitialRequestAttempts, 0);  // not a failure of the network
    Advance(OrvAdmobManager::kRetryRestSeconds - 0.5);
    EXPECT_EQ(Loads(AdFormat::Interstitial), 1);
    Advance(1);
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        EXPECT_EQ(Loads(format), 2) << engine::AdFormatName(format);
    EXPECT_TRUE(manager->CanShowInterstitialAd());
    EXPECT_TRUE(manager->CanShowRewardedAd());
    EXPECT_TRUE(manager->appOpenAd);
}

TEST_F(OrvAdmobManagerTest, TheAppOpenBlockIsReleasedTwoSecondsLaterUnlessAnAdOpenedMeanwhile) {
    StartSdk();
    struct Step {
        double at;  // seconds of game time from the start of the case
        int set;    // 1: set true, 0: set false, -1: only look
        bool blocked;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"true holds at once, false only 2 s later",
         {{0, 1, true}, {1, 0, true}, {2.9, -1, true}, {3.1, -1, false}}},
        {"a block set within the 2 s survives the first release",
         {{0, 1, true},
          {0.5, 0, true},
          {1.5, 1, true},
          {2.7, -1, true},
          {4, -1, true},
          {4.2, 0, true},
          {6.1, -1, true},
          {6.3, -1, false}}},
        {"a release without a block set stays free", {{0, 0, false}, {2.5, -1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Advance(3);  // any release still pending has run
        ASSERT_FALSE(manager->blockAppOpenAd());
        const double start = engine::Time::timeExact;
        for (const Step& s : c.steps) {
            while (engine::Time::timeExact - start < s.at - 1e-6) Frame(0.1f);
            if (s.set >= 0) manager->setBlockAppOpenAd(s.set == 1);
            EXPECT_EQ(manager->blockAppOpenAd(), s.blocked) << "at " << s.at;
        }
    }
}

TEST_F(OrvAdmobManagerTest, AnInterstitialOpenedSoonAfterAnotherHoldsTheAppOpenAdForItsFullTwoSeconds) {
    StartSdk();
    PastSwitchBlock();
    ShowAndCloseInterstitial();
    // The next one is loaded within frames and opened well within the first one's 2 s; the first
    // release, due sooner than the second one's, must not let go of the second's block.
    ASSERT_TRUE(manager->CanShowInterstitialAd());
    ShowAndCloseInterstitial();
    EXPECT_EQ(events.order, "SCSC");
    Advance(OrvAdmobManager::kAdFlagResetSeconds - 0.8);
    EXPECT_TRUE(manager->blockAppOpenAd());
    engine::LogCapture logs;
    manager->OnApplicationPause(false);
    EXPECT_EQ(logs.Count("checking if can show app open ad"), 0u);
    Advance(0.5);
    EXPECT_FALSE(manager->blockAppOpenAd());
    manager->OnApplicationPause(false);
    Settle();
    EXPECT_TRUE(AppOpenOnScreen());
}

TEST_F(OrvAdmobManagerTest, TheAppOpenAdIsShownOnReturnOnlyWhenNothingHoldsItBack) {
    struct Case {
        const char* name;
        std::function<void()> before;  // from the moment the SDK answered its first loads
        bool paused;                   // the application goes to the background instead
        bool shown;
        bool expired;
    } cases[] = {
        {"after the first 5 s", [this] { PastSwitchBlock(); }, false, true, false},
        {"within the first 5 s", [] { Advance(OrvAdmobManager::kInitialSwitchAdBlockSeconds - 0.5); }, false,
         false, false},
        {"going to the background", [this] { PastSwitchBlock(); }, true, false, false},
        {"while an interstitial is on screen",
         [this] {
             PastSwitchBlock();
             manager->ShowInterstitialAd();
             Settle();
         },
         false, false, false},
        {"within 2 s after an interstitial closed",
         [this] {
             PastSwitchBlock();
             ShowAndCloseInterstitial();
             Advance(OrvAdmobManager::kAdFlagResetSeconds - 0.7);
         },
         false, false, false},
        {"more than 2 s after an interstitial closed",
         [this] {
             PastSwitchBlock();
             ShowAndCloseInterstitial();
             Advance(OrvAdmobManager::kAdFlagResetSeconds);
         },
         false, true, false},
        {"loaded more than 4 h ago",
         [this] {
             PastSwitchBlock();
             now += OrvAdmobManager::APPOPEN_TIMEOUT + std::chrono::seconds(1);
         },
         false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net->expiresInSeconds = 48 * 3600;  // the network's own expiry stays out of the way
        StartSdk();
        c.before();
        const std::string heard = events.order;
        engine::LogCapture logs;
        manager->OnApplicationPause(c.paused ? true : false);
        Settle();
        EXPECT_EQ(AppOpenOnScreen(), c.shown);
        EXPECT_EQ(Loads(AdFormat::AppOpen), c.expired ? 2 : 1);
        if (c.shown) {
            EXPECT_EQ(logs.Count("checking if can show app open ad"), 1u);
            EXPECT_EQ(logs.Count("showing app open ad"), 1u);
            EXPECT_EQ(logs.Count("[ADMOB]: AppOpen ad opening."), 1u);
            EXPECT_TRUE(manager->blockAppOpenAd());
            Close();
            EXPECT_EQ(logs.Count("[ADMOB]: AppOpen ad closed."), 1u);
            EXPECT_EQ(Loads(AdFormat::AppOpen), 2);
            // It stops no game time and is no ad of the bridge's.
            EXPECT_EQ(events.order, heard);
            EXPECT_EQ(engine::Time::timeScale, 1.f);
        }
        if (c.expired) {
            // The expired one was replaced with a fresh one, which a return now shows.
            EXPECT_EQ(logs.Count("[ADMOB]: appopen ad is not ready yet."), 1u);
            manager->OnApplicationPause(false);
            Settle();
            EXPECT_TRUE(AppOpenOnScreen());
        }
        NextCase();
    }
}

TEST_F(OrvAdmobManagerTest, AnAdTheNetworkLetExpireIsReplaced) {
    net->expiresInSeconds = 60;
    StartSdk();
    PastSwitchBlock();
    ASSERT_TRUE(manager->CanShowInterstitialAd());
    engine::LogCapture logs;
    now += std::chrono::seconds(61);
    Settle();
    for (const char* line : {"[ADMOB]: Interstitial ad expired.", "[ADMOB]: Rewarded ad expired.",
                             "[ADMOB]: AppOpen ad expired."})
        EXPECT_EQ(logs.Count(line), 1u) << line;
    for (AdFormat format : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
        EXPECT_EQ(Loads(format), 2) << engine::AdFormatName(format);
    EXPECT_TRUE(manager->CanShowInterstitialAd());
    EXPECT_TRUE(manager->CanShowRewardedAd());
    manager->OnApplicationPause(false);
    Settle();
    EXPECT_TRUE(AppOpenOnScreen());
}

TEST_F(OrvAdmobManagerTest, AnInterstitialThroughTheBridgeStopsGameTimeUntilItCloses) {
    StartSdk();
    engine::LogCapture logs;
    bridge->LoadAdNormal();
    Settle();
    EXPECT_TRUE(player->IsAdmobAd());
    EXPECT_EQ(events.start, 1);
    EXPECT_EQ(engine::Time::timeScale, 0.f);
    EXPECT_EQ(logs.Count("[ADMOB]: Interstitial ad opening."), 1u);
    EXPECT_EQ(logs.Count("[ADMOB]: Interstitial ad recorded an impression."), 1u);
    EXPECT_EQ(logs.Count("[ADMOB]: Interstitial ad received a paid event. (currency: USD, value: 1500"), 1u);
    Advance(AdPresenter::kInterstitialCloseDelay);
    Close();
    EXPECT_EQ(events.complete, 1);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_EQ(logs.Count("[ADMOB]: Interstitial ad closed."), 1u);
    EXPECT_EQ(Loads(AdFormat::Interstitial), 2);
    EXPECT_TRUE(manager->CanShowInterstitialAd());
}

TEST_F(OrvAdmobManagerTest, AnInterstitialCompletingARewardedRequestEarnsNothing) {
    StartSdk();
    Orv_GlobalRef::ADMOB_REWARDED = true;  // left from an earlier rewarded ad
    bridge->loadingrewardad = true;        // a rewarded request still waiting for its tag
    bridge->LoadAdNormal();
    Settle();
    ASSERT_EQ(events.start, 1);
    Advance(AdPresenter::kInterstitialCloseDelay);
    Close();
    EXPECT_FALSE(bridge->loadingrewardad);
    EXPECT_EQ(Quillo::GameFlow::COINS, 0);
    EXPECT_EQ(shopOpened, 0);
}

TEST_F(OrvAdmobManagerTest, ARewardedAdCreditsTheCoinsOnlyWhenItsRewardWasEarned) {
    struct Case {
        const char* name;
        Answer answer;
        bool watched;
        int coins;
        bool earnedAtClose;
    } cases[] = {
        {"watched to the end", Answer::Fill, true, OrvAdBridge::kFreeCoinsReward, true},
        {"closed early", Answer::Fill, false, 0, false},
        {"late grant, watched", Answer::LateReward, true, OrvAdBridge::kFreeCoinsReward, false},
        {"late grant, closed early", Answer::LateReward, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (*net)[AdFormat::Rewarded].mode = c.answer;
        StartSdk();
        bool earnedAtClose = false;
        Vo_AdPlay::OnAdComplete.Connect([&] { earnedAtClose = Orv_GlobalRef::ADMOB_REWARDED; });
        engine::LogCapture logs;
        bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
        Settle();
        EXPECT_EQ(events.start, 1);
        EXPECT_EQ(engine::Time::timeScale, 0.f);
        if (c.watched) Advance(net->rewardSeconds + 0.2);
        Close();
        EXPECT_EQ(events.complete, 1);
        EXPECT_EQ(earnedAtClose, c.earnedAtClose);
        EXPECT_EQ(engine::Time::timeScale, 1.f);
        EXPECT_FALSE(bridge->loadingrewardad);
        EXPECT_EQ(Quillo::GameFlow::COINS, c.coins);
        EXPECT_EQ(shopOpened, c.coins ? 1 : 0);
        EXPECT_EQ(logs.Count("[ADMOB]: Rewarded ad granted a reward: 10"), c.watched ? 1u : 0u);
        // A late grant is credited once, however often it is heard.
        if (c.watched) Vo_AdPlay::OnAdRewardEarnedLate.Invoke();
        Settle();
        EXPECT_EQ(Quillo::GameFlow::COINS, c.coins);
        EXPECT_EQ(Loads(AdFormat::Rewarded), 2);
        NextCase();
    }
}

TEST_F(OrvAdmobManagerTest, ALateRewardIsNotCreditedOnceAnotherRewardedRequestCame) {
    StartSdk();
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    Settle();
    Close();  // closed early: nothing earned, nothing credited
    ASSERT_EQ(Quillo::GameFlow::COINS, 0);
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    Settle();
    Vo_AdPlay::OnAdRewardEarnedLate.Invoke();  // a grant for the first ad, heard under the second
    EXPECT_EQ(Quillo::GameFlow::COINS, 0);
    EXPECT_EQ(shopOpened, 0);
    Close();
    EXPECT_EQ(Quillo::GameFlow::COINS, 0);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
}

// The SDK's events of one held ad fed as given: whatever the order, the bridge hears one opening
// and one end at most, and never an end without an opening.
TEST_F(OrvAdmobManagerTest, EachAdOpensAndEndsAtMostOnceUpward) {
    struct Case {
        const char* sequence;  // O opened, C closed, F failed to show
        const char* heard;     // S start, C complete, F failed
        float timeScale;
    } cases[] = {
        {"OC", "SC", 1.f}, {"OCC", "SC", 1.f}, {"OOC", "SC", 1.f}, {"C", "", 1.f},
        {"OF", "SF", 1.f}, {"OFC", "SF", 1.f}, {"F", "", 1.f},     {"CO", "", 1.f},
    };
    StartSdk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        Settle();
        engine::InterstitialAd* ad = manager->interstitialAd.Get();
        ASSERT_TRUE(ad);
        events = {};
        for (const char* e = c.sequence; *e; ++e) {
            if (*e == 'O') ad->OnAdFullScreenContentOpened.Invoke();
            if (*e == 'C') ad->OnAdFullScreenContentClosed.Invoke();
            if (*e == 'F') ad->OnAdFullScreenContentFailed.Invoke(engine::AdError{"gone"});
        }
        EXPECT_EQ(events.order, c.heard);
        EXPECT_EQ(engine::Time::timeScale, c.timeScale);
    }
}

TEST_F(OrvAdmobManagerTest, AnAdDestroyedBeforeItsOpeningArrivedEndsWithoutAnEnd) {
    StartSdk();
    manager->ShowInterstitialAd();
    manager->DestroyInterstitialAd();  // its opening, still queued, is dropped; its close is not
    Settle();
    EXPECT_EQ(events.order, "");
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
    EXPECT_EQ(Loads(AdFormat::Interstitial), 2);  // the close still brings the next one
}

// The manager over the development network of a real local backend.
class OrvAdmobManagerDevNetworkTest : public OrvAdmobManagerTest {
  public:
    void SetUp() override {
        OrvAdmobManagerTest::SetUp();
        engine::test::BackendProcess::Options options;
        options.extraArgs = {
            "--ad-unit",
            "*=latency_ms:0",
            "--ad-unit",
            std::string(OrvAdmobManager::kDefaultRewardedId) + "=mode:late_reward,creative:card,latency_ms:0",
            "--ad-unit",
            std::string(OrvAdmobManager::kDefaultInterstitialId) +
                "=mode:error,message:out of ads,latency_ms:0"};
        backend = std::make_unique<engine::test::BackendProcess>(options);
        ASSERT_TRUE(backend->started());
        engine::HttpSettings http;
        http.caFile = backend->caFile().string();
        engine::Http::Configure(http);
        engine::MobileAds::UseNetwork(std::make_unique<engine::DevAdNetwork>(backend->url() + "/"));
    }
    void TearDown() override {
        OrvAdmobManagerTest::TearDown();
        engine::Http::Configure(engine::HttpSettings{});
        backend.reset();
    }
    // Where the first /ads/event request of that kind (its query decoded) stands among the
    // network's requests; -1 when there is none.
    int EventIndex(const std::string& kind) const {
        const nlohmann::json requests = backend->AdRequests();
        if (!requests.is_object() || !requests.contains("ads")) return -1;
        const nlohmann::json& ads = requests["ads"];
        for (size_t i = 0; i < ads.size(); ++i)
            if (ads[i].value("path", "") == "/ads/event" && ads[i]["query"].is_object() &&
                ads[i]["query"].value("kind", "") == kind)
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<engine::test::BackendProcess> backend;
};

TEST_F(OrvAdmobManagerDevNetworkTest, FormatsLoadFromTheNetworkAndItsLateRewardIsCreditedOnce) {
    engine::LogCapture logs;
    StartSdk();
    ASSERT_TRUE(FramesUntil(
        [this] { return manager->pendingInterstitialRequest && manager->CanShowRewardedAd(); }, 600));
    EXPECT_TRUE(AdPresenter::IsBannerShowing());
    EXPECT_TRUE(manager->appOpenAd);
    EXPECT_EQ(logs.Count("[ADMOB]: Interstitial ad failed to load with error: out of ads"), 5u);

    bool earnedAtClose = true;
    Vo_AdPlay::OnAdComplete.Connect([&] { earnedAtClose = Orv_GlobalRef::ADMOB_REWARDED; });
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    ASSERT_TRUE(FramesUntil([this] { return events.start == 1; }, 60));
    EXPECT_EQ(engine::Time::timeScale, 0.f);
    Advance(10.5);  // the network's rewarded card counts down 10 s
    Close();
    EXPECT_EQ(events.complete, 1);
    EXPECT_FALSE(earnedAtClose);  // the grant came after the close
    ASSERT_TRUE(FramesUntil([] { return Quillo::GameFlow::COINS == OrvAdBridge::kFreeCoinsReward; }, 60));
    Settle();
    EXPECT_EQ(Quillo::GameFlow::COINS, OrvAdBridge::kFreeCoinsReward);
    EXPECT_EQ(shopOpened, 1);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    // The network heard both (its reports are separate requests and may arrive in either order).
    EXPECT_GE(EventIndex("close"), 0);
    EXPECT_GE(EventIndex("reward"), 0);
}

}  // namespace
}  // namespace adtest
