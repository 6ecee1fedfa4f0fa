// The SDK's ad objects over a network that answers at once: event order, show-once, expiry,
// destruction while on screen, banners superseded by newer loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/ads/AdPresenter.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/MobileAds.h"
#include "platform/ads/RewardedAd.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"

using namespace engine;

namespace {

// Answers every load with one answer, on the SDK's next frame.
class InstantNetwork : public IAdNetwork {
  public:
    // The report list is borrowed, not owned: it has to outlive the network, and a null pointer
    // simply turns recording off.
    explicit InstantNetwork(AdLoadAnswer answer, std::vector<std::string>* reports)
        : answer_(std::move(answer)), reports_(reports) {}
    void Initialize(std::function<void(bool, const std::string&)> done) override {
        // Posting instead of calling keeps the callback out of the Initialize call itself; Use()
        // checks exactly that before it runs any frames.
        MobileAds::Post([done] { done(true, ""); });
    }
    void Load(const AdLoadQuery&, std::function<void(const AdLoadAnswer&)> done) override {
        // Each load works on its own copy, so the stored answer stays a template, and the lambda
        // holds that copy by value because this call has returned by the time it runs.
        AdLoadAnswer answer = answer_;
        // Ids count from 1 for each network object: the first load gets "ad-1", the second "ad-2".
        // The reports expected below rely on this numbering.
        answer.adId = "ad-" + std::to_string(++loads_);
        MobileAds::Post([done, answer] { done(answer); });
    }
    // Joins id and kind into one word such as "ad-1:open", so a test can compare a whole run of
    // reports with a single list.
    void Report(const std::string& adId, const std::string&, AdReportKind kind) override {
        if (reports_) reports_->push_back(adId + ":" + AdReportKindName(kind));
    }
    void CancelAll() override {}

  private:
    AdLoadAnswer answer_;
    std::vector<std::string>* reports_;
    int loads_ = 0;
};

// The numbers here come back in the expectations: 1500 as "paid:1500", 10 as "reward:10", and 2
// seconds as the countdown of a rewarded ad. Tests that need a late reward, an expiry or a show
// error change their own copy.
AdLoadAnswer Filled() {
    AdLoadAnswer a;
    a.result = AdLoadAnswer::Result::Fill;
    a.creative.seconds = 2.f;
    a.reward = {"coins", 10};
    a.paid = {"USD", 1500};
    return a;
}

class MobileAdsTest : public EngineTest {
  protected:
    void TearDown() override {
        // The expiry test installs a clock that refers to a local variable of its body. That
        // variable is gone once the body returns, so the source has to be cleared before the base
        // class tears the engine down.
        LocalClock::SetSource({});
        EngineTest::TearDown();
    }
    // Has to come before Load(), since it installs the network and runs the frames in which
    // initialisation completes.
    void Use(AdLoadAnswer answer) {
        MobileAds::UseNetwork(std::make_unique<InstantNetwork>(std::move(answer), &reports));
        bool done = false;
        MobileAds::Initialize([&] { done = true; });
        EXPECT_FALSE(done) << "initialisation completes on the queue, never inside the call";
        Frames(3);
        ASSERT_TRUE(done);
    }
    template <class T>
    Ref<T> Load() {
        // Stays empty when the answer brings no ad. The check below only proves that the callback
        // ran, so callers assert on the returned ad themselves.
        Ref<T> ad;
        bool answered = false;
        T::Load("/1,2/unit", AdRequest{}, [&](Ref<T> loaded, const AdError*) {
            ad = loaded;
            answered = true;
        });
        Frames(3);
        EXPECT_TRUE(answered);
        return ad;
    }
    // Each event of an ad as a word, in order.
    void Record(FullScreenAd& ad) {
        // The handlers append to the fixture's list, so they must be connected before Show() for
        // the list to hold the full order. The connections last, and a second Show() of the same
        // ad is recorded as well.
        ad.OnAdFullScreenContentOpened.Connect([this] { events.push_back("opened"); });
        ad.OnAdFullScreenContentClosed.Connect([this] { events.push_back("closed"); });
        ad.OnAdFullScreenContentFailed.Connect(
            [this](const AdError& e) { events.push_back("failed:" + e.message); });
        ad.OnAdImpressionRecorded.Connect([this] { events.push_back("impression"); });
        ad.OnAdPaid.Connect(
            [this](const AdValue& v) { events.push_back("paid:" + std::to_string(v.valueMicros)); });
    }
    static void PressClose() {
        Button* close = AdPresenter::CloseButton();
        // A missing button ends this helper before the null pointer is used; the calling test
        // itself goes on.
        ASSERT_NE(close, nullptr);
        close->Click();
    }
    std::vector<std::string> events;
    std::vector<std::string> reports;
};

TEST_F(MobileAdsTest, WithoutANetworkLoadsFailAndInitialisationStillCompletes) {
    bool done = false;
    MobileAds::Initialize([&] { done = true; });
    Frames(2);
    EXPECT_TRUE(done);
    std::string message;
    InterstitialAd::Load("/1,2/x", AdRequest{}, [&](Ref<InterstitialAd> ad, const AdError* e) {
        EXPECT_FALSE(ad);
        message = e ? e->message : "none";
    });
    // Even a load that cannot succeed answers through the queue, so nothing has arrived yet when
    // Load returns.
    EXPECT_EQ(message, "");
    Frames(2);
    EXPECT_EQ(message, "no ad network");
}

TEST_F(MobileAdsTest, NoFillAnswersNeitherAdNorError) {
    AdLoadAnswer none;
    none.result = AdLoadAnswer::Result::NoFill;
    Use(none);
    bool answered = false;
    InterstitialAd::Load("/1,2/x", AdRequest{}, [&](Ref<InterstitialAd> ad, const AdError* e) {
        answered = true;
        EXPECT_FALSE(ad);
        // No fill is an ordinary answer and not a failure: the ad is empty and the error is null
        // too, so a caller that reads the error must check it first.
        EXPECT_EQ(e, nullptr);
    });
    Frames(3);
    EXPECT_TRUE(answered);
}

TEST_F(MobileAdsTest, AnInterstitialOpensRecordsItsImpressionAndClosesOnce) {
    Use(Filled());
    Ref<InterstitialAd> ad = Load<InterstitialAd>();
    ASSERT_TRUE(ad);
    EXPECT_TRUE(ad->CanShowAd());
    Record(*ad);
    ad->Show();
    EXPECT_TRUE(events.empty()) << "events come from the queue";
    EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
    Frames(2);
    EXPECT_EQ(AdPresenter::CloseButton(), nullptr) << "no close before the interstitial's delay";
    // Turns the delay in seconds into frames at 60 a second, with two to spare.
    Frames(int(AdPresenter::kInterstitialCloseDelay * 60) + 2);
    PressClose();
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid:1500", "closed"}));
    // The network hears of the same four steps in the same order as the game, all under the id of
    // the one ad loaded.
    EXPECT_EQ(reports, (std::vector<std::string>{"ad-1:open", "ad-1:impression", "ad-1:paid", "ad-1:close"}));
    // Showing a used ad is answered with a failure event through the queue, not ignored.
    ad->Show();
    Frames(2);
    EXPECT_EQ(events.back(), "failed:the ad has already been shown");
}

TEST_F(MobileAdsTest, TheRewardComesBeforeTheCloseOrAfterItForALateNetwork) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "on time");
        AdLoadAnswer answer = Filled();
        answer.rewardAfterClose = late;
        Use(answer);
        // Both rounds share one fixture, so the words of the first would otherwise lead the
        // second's list.
        events.clear();
        Ref<RewardedAd> ad = Load<RewardedAd>();
        ASSERT_TRUE(ad);
        Record(*ad);
        ad->Show([this](const Reward& r) { events.push_back("reward:" + std::to_string(int(r.amount))); });
        Frames(int(2.f * 60) + 3);  // the countdown of the creative's seconds
        PressClose();
        Frames(3);
        // Closing comes after the countdown in both rounds; only the network's flag moves the
        // reward from before "closed" to after it.
        const std::vector<std::string> onTime{"opened", "impression", "paid:1500", "reward:10", "closed"};
        const std::vector<std::string> after{"opened", "impression", "paid:1500", "closed", "reward:10"};
        EXPECT_EQ(events, late ? after : onTime);
        MobileAds::Reset();
    }
}

TEST_F(MobileAdsTest, ClosingARewardedAdEarlyEarnsNothing) {
    Use(Filled());
    Ref<RewardedAd> ad = Load<RewardedAd>();
    ASSERT_TRUE(ad);
    bool rewarded = false;
    ad->Show([&](const Reward&) { rewarded = true; });
    Frames(10);
    PressClose();
    // The close came 10 frames into a countdown of 120. Waiting 200 more goes past its end, so a
    // countdown that kept running after the close would be caught.
    Frames(200);
    EXPECT_FALSE(rewarded);
}

TEST_F(MobileAdsTest, AnAdPastItsExpiryCannotBeShown) {
    auto now = std::chrono::system_clock::now();
    // The source reads the local by reference, so adding to it moves the SDK's clock without
    // waiting.
    LocalClock::SetSource([&] { return now; });
    AdLoadAnswer answer = Filled();
    answer.expiresInSeconds = 3600;
    Use(answer);
    Ref<InterstitialAd> ad = Load<InterstitialAd>();
    ASSERT_TRUE(ad);
    EXPECT_TRUE(ad->CanShowAd());
    // Exactly the 3600 seconds of the answer: an ad already counts as expired at the limit, not
    // just beyond it.
    now += std::chrono::hours(1);
    EXPECT_FALSE(ad->CanShowAd());
    Record(*ad);
    ad->Show();
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"failed:the ad has expired"}));
    EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
}

TEST_F(MobileAdsTest, ANetworkShowErrorFailsTheShowWithItsMessage) {
    AdLoadAnswer answer = Filled();
    answer.showError = "creative unavailable";
    Use(answer);
    Ref<InterstitialAd> ad = Load<InterstitialAd>();
    ASSERT_TRUE(ad);
    Record(*ad);
    ad->Show();
    Frames(2);
    // The failure stands alone: no "opened" or "impression" comes before it.
    EXPECT_EQ(events, (std::vector<std::string>{"failed:creative unavailable"}));
}

TEST_F(MobileAdsTest, DestroyingAnAdOnScreenClosesItAndFreesItAfterItsEvents) {
    Use(Filled());
    Ref<InterstitialAd> ad = Load<InterstitialAd>();
    ASSERT_TRUE(ad);
    Record(*ad);
    ad->Show();
    Frames(2);
    ad->Destroy();
    EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
    EXPECT_TRUE(ad) << "freed only after the events queued before it ran";
    Frames(2);
    // The Ref turns empty although the test still holds it: it follows the ad's life and does not
    // extend it.
    EXPECT_FALSE(ad);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid:1500", "closed"}));
}

TEST_F(MobileAdsTest, ASecondFullScreenAdCannotOpenOverTheFirst) {
    Use(Filled());
    Ref<InterstitialAd> first = Load<InterstitialAd>();
    Ref<InterstitialAd> second = Load<InterstitialAd>();
    ASSERT_TRUE(first && second);
    first->Show();
    Record(*second);
    // Loading two ads side by side is fine; only showing them collides. No frame passes between
    // the two calls, and only the second ad is recorded, so its list holds just the refusal.
    second->Show();
    Frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"failed:another ad is on screen"}));
}

TEST_F(MobileAdsTest, ABannerShowsOnceLoadedAndOnlyItsNewestLoadCounts) {
    Use(Filled());
    Ref<BannerView> banner = BannerView::Create(
        "/1,2/banner", AdSize::AnchoredAdaptive(AdOrientation::Portrait, 540), AdPosition::Bottom);
    int loaded = 0;
    banner->OnBannerAdLoaded.Connect([&] { ++loaded; });
    // Both loads are made before any frame runs, so neither answer has arrived when the second
    // replaces the first.
    banner->LoadAd(AdRequest{});
    banner->LoadAd(AdRequest{});
    Frames(3);
    EXPECT_EQ(loaded, 1) << "the first answer was superseded";
    EXPECT_TRUE(AdPresenter::IsBannerShowing());
    EXPECT_EQ(banner->size().height, 50);

    std::vector<std::string> seen;
    banner->OnAdClicked.Connect([&] { seen.push_back("click"); });
    banner->OnAdFullScreenContentOpened.Connect([&] { seen.push_back("opened"); });
    banner->OnAdFullScreenContentClosed.Connect([&] { seen.push_back("closed"); });
    ASSERT_NE(AdPresenter::BannerButton(), nullptr);
    AdPresenter::BannerButton()->Click();
    Frames(2);
    EXPECT_TRUE(AdPresenter::IsFullScreenShowing());
    // Unlike an interstitial, the page opened by a banner click can be closed after two frames,
    // with no delay to sit out.
    PressClose();
    Frames(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"click", "opened", "closed"}));

    banner->Destroy();
    // The banner leaves the screen within the call, while the object itself is freed later from
    // the queue, as with full-screen ads.
    EXPECT_FALSE(AdPresenter::IsBannerShowing());
    Frames(2);
    EXPECT_FALSE(banner);
}

}  // namespace
