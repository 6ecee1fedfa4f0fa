// The SDK's presenter headless: when each format may be closed, the rewarded countdown and its
// single reward, one full-screen ad at a time, dismissals that call nothing, the banner's owner,
// its pixel height whatever the window, taps through the pointer, a failing video, and the
// objects' life across scene loads and engine resets.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/AdUiParts.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/StateHash.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasure.h"
#include "platform/video/VideoPlayer.h"
#include "ui/UiScene.h"

using engine::AdCreative;
using engine::AdFormat;
using engine::AdPosition;
using engine::AdPresenter;
using engine::AdSize;

namespace {

// Matches the default step of 1/60 s in EngineTest::Frames. The tests turn seconds into frame
// counts with it and check deadlines to the exact frame, so a change to one needs the same change
// to the other.
constexpr int kFramesPerSecond = 60;

// The length matters to the rewarded format, whose countdown follows it. The interstitial's wait
// is the presenter's own constant, which is why those tests can pass a card of 0 seconds.
AdCreative Card(float seconds = 0.f) {
    AdCreative card;
    card.headline = "Tumble faster";
    card.body = "A test card";
    card.seconds = seconds;
    return card;
}

// What the presenter called back, in order: C(lick), R(eward), X (close), F(ailed).
struct Calls {
    // One string holds both the number and the sequence of the callbacks: "RX" means one reward
    // and then one close, and a repeated or misplaced call breaks the comparison.
    std::string order;
    std::string failure;
    // The lambdas hold this object's address, so it must outlive the ad and stay where it is.
    // Assigning {} clears the strings in place, and callbacks made earlier still write here. The
    // initialisers are positional: click, reward, close, failure, in the order FullScreenCallbacks
    // declares them.
    AdPresenter::FullScreenCallbacks Make() {
        return {[this] { order += 'C'; }, [this] { order += 'R'; }, [this] { order += 'X'; },
                [this](const std::string& message) {
                    order += 'F';
                    failure = message;
                }};
    }
};

// The presenter is reached through static calls, so what it shows does not end with a test body.
// The fixture clears it after each test and keeps the call record as a member, which lives until
// teardown is over.
class AdPresenterTest : public uitest::UiTest {
  protected:
    // The presenter is reset first, while the engine objects of its ads still exist and before the
    // base class tears down. Callbacks may refer to locals of the finished test body, so this
    // relies on Reset calling none of them, which DismissalsCallNothing checks.
    void TearDown() override {
        AdPresenter::Reset();
        uitest::UiTest::TearDown();
        engine::VideoPlayer::FinishTeardown();
    }
    // Adding 0.5 before the cast rounds to the nearest frame, so a product that lands just under a
    // whole number does not lose one: 0.5 s gives 30.5, cut to 30 frames.
    static void Seconds(float seconds) { Frames(static_cast<int>(seconds * kFramesPerSecond + 0.5f)); }
    // The pixel centre of a button, for a tap through the event system.
    static glm::vec2 CentreOf(const engine::Button* button) {
        // The rectangle comes from layout, so callers run at least one frame after showing the ad
        // before they ask. The button must exist; null is not handled.
        return button->gameObject()->GetComponent<engine::RectTransform>()->screenRect().center();
    }
    // Needs a banner on screen: BannerButton() returns null when there is none.
    static engine::Rect BannerRect() {
        return AdPresenter::BannerButton()->gameObject()->GetComponent<engine::RectTransform>()->screenRect();
    }
    Calls calls;
};

// All four formats go through the same presenter with no reset between them, so each pass has to
// leave it empty. A closableAfter of 0 means the close button must exist as soon as ShowFullScreen
// returns, before a frame has run.
TEST_F(AdPresenterTest, EachFormatMayBeClosedWhenItsWayOutAppears) {
    const struct {
        AdFormat format;
        const char* title;
        float closableAfter;  // seconds
    } cases[] = {
        {AdFormat::Interstitial, "Test interstitial", AdPresenter::kInterstitialCloseDelay},
        {AdFormat::Rewarded, "Rewarded test ad", 0.f},
        {AdFormat::AppOpen, "Welcome back", 0.f},
        {AdFormat::Banner, "", 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::AdFormatName(c.format));
        // 30 s is longer than any wait in the loop, so the rewarded pass closes before its reward
        // is due and records "X" alone.
        ASSERT_TRUE(AdPresenter::ShowFullScreen(c.format, Card(30.f), calls.Make()));
        EXPECT_TRUE(AdPresenter::IsFullScreenShowing());
        EXPECT_EQ(AdPresenter::FullScreenFormat(), c.format);
        EXPECT_EQ(AdPresenter::FullScreenTitle(), c.title);
        if (c.closableAfter > 0.f) {
            EXPECT_EQ(AdPresenter::CloseButton(), nullptr);
            EXPECT_EQ(AdPresenter::FullScreenStatusText(), "5");
            Seconds(1.f);
            EXPECT_EQ(AdPresenter::FullScreenStatusText(), "4");
            // Stops one frame short of the deadline. With a delay of 5 s that is 300 - 60 - 1 =
            // 239 frames, which with the 60 already run makes 299; the single frame below is the
            // 300th and brings the button.
            Frames(int(c.closableAfter * kFramesPerSecond) - kFramesPerSecond - 1);
            EXPECT_EQ(AdPresenter::CloseButton(), nullptr) << "a frame early";
            EXPECT_EQ(AdPresenter::FullScreenStatusText(), "1");
            Frames(1);
        }
        engine::Button* close = AdPresenter::CloseButton();
        ASSERT_NE(close, nullptr);
        close->Click();
        EXPECT_EQ(calls.order, "X");
        EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
        EXPECT_EQ(AdPresenter::CloseButton(), nullptr);
        // A closed overlay is hidden at once but destroyed when the frame ends, so one frame runs
        // before the next format is shown.
        Frames(1);
        calls = {};
    }
}

TEST_F(AdPresenterTest, TheInterstitialCountsUnscaledSecondsWhileTheGameIsStopped) {
    // Scaled time stands still at 0. A countdown fed by it would never end, and a player could not
    // leave an ad shown over a paused game.
    engine::Time::timeScale = 0.f;
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Interstitial, Card(), calls.Make()));
    Seconds(AdPresenter::kInterstitialCloseDelay);
    EXPECT_NE(AdPresenter::CloseButton(), nullptr);
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "") << "the countdown gave way to the button";
}

TEST_F(AdPresenterTest, AnAdShownDuringAFrameCountsFromTheNextOne) {
    // As the SDK shows it: from its queue, in the Input phase of a frame already under way.
    engine::MobileAds::Post(
        [this] { AdPresenter::ShowFullScreen(AdFormat::Interstitial, Card(), calls.Make()); });
    Frames(1);
    ASSERT_TRUE(AdPresenter::IsFullScreenShowing());
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "5");
    // The label alone cannot tell whether the opening frame was counted, since 4.98 s also rounds
    // up to "5". The frame count can: after that frame, 299 more must leave the button absent and
    // the 300th must bring it.
    Frames(int(AdPresenter::kInterstitialCloseDelay * kFramesPerSecond) - 1);
    EXPECT_EQ(AdPresenter::CloseButton(), nullptr);
    Frames(1);
    EXPECT_NE(AdPresenter::CloseButton(), nullptr);
}

TEST_F(AdPresenterTest, TheRewardTimeComesOnceAtTheCountdownsEnd) {
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Rewarded, Card(3.f), calls.Make()));
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "Reward in 3 s");
    Seconds(0.5f);
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "Reward in 3 s") << "ceil of 2.5";
    // 120 + 30 - 1 = 149 frames, which with the 30 before make 179 of the 180 in 3 s. The
    // remaining 1/60 s still rounds up to "1 s", so the label never promises a reward in 0 s.
    Frames(2 * kFramesPerSecond + kFramesPerSecond / 2 - 1);
    EXPECT_EQ(calls.order, "") << "a frame early";
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "Reward in 1 s");
    Frames(1);
    EXPECT_EQ(calls.order, "R");
    EXPECT_EQ(AdPresenter::FullScreenStatusText(), "Reward earned");
    Seconds(5.f);
    EXPECT_EQ(calls.order, "R") << "once";
    AdPresenter::CloseButton()->Click();
    AdPresenter::CloseButton();  // gone: nothing to press twice
    // Leaves time for a late second reward or close to show up in the record.
    Seconds(1.f);
    EXPECT_EQ(calls.order, "RX");
}

TEST_F(AdPresenterTest, ClosingTheRewardedAdEarlyForfeitsTheReward) {
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Rewarded, Card(3.f), calls.Make()));
    Seconds(2.f);
    engine::Button* close = AdPresenter::CloseButton();
    ASSERT_NE(close, nullptr) << "there throughout";
    close->Click();
    close->Click();  // the same frame: the overlay is only hidden until the frame ends
    // Runs well past the 3 s mark, where the reward would have come had the countdown outlived the
    // close. The single "X" also shows that the second click on the hidden button did nothing.
    Seconds(5.f);
    EXPECT_EQ(calls.order, "X");
}

// The countdown is held between 1 and 120 s, so a bad length can neither pay out at once nor keep
// the player waiting without end. NaN needs its own care: it compares false with both bounds, so a
// plain clamp would pass it through.
TEST_F(AdPresenterTest, RewardSecondsOutsideTheirRangeAreBounded) {
    const struct {
        float seconds;
        float rewardAfter;
    } cases[] = {{0.f, 1.f}, {-4.f, 1.f}, {1e9f, 120.f}, {std::numeric_limits<float>::quiet_NaN(), 1.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Rewarded, Card(c.seconds), calls.Make()));
        // One frame short of the bounded time: 59 frames for 1 s, 7199 for 120 s.
        Frames(int(c.rewardAfter * kFramesPerSecond) - 1);
        EXPECT_EQ(calls.order, "");
        Frames(1);
        EXPECT_EQ(calls.order, "R");
        // Unlike a click on the close button, this calls nothing back, so the record is not
        // touched again before it is cleared for the next case.
        AdPresenter::CloseFullScreen();
        Frames(1);
        calls = {};
    }
}

TEST_F(AdPresenterTest, ASecondFullScreenAdIsRefusedWhileOneShows) {
    Calls second;
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Rewarded, Card(2.f), calls.Make()));
    EXPECT_FALSE(AdPresenter::ShowFullScreen(AdFormat::AppOpen, Card(), second.Make()));
    EXPECT_EQ(AdPresenter::FullScreenFormat(), AdFormat::Rewarded) << "the first stays";
    Seconds(3.f);
    AdPresenter::CloseButton()->Click();
    EXPECT_EQ(calls.order, "RX");
    EXPECT_EQ(second.order, "") << "the refused one never calls back";
    // Its own close handler may show the next one at once.
    Calls third;
    AdPresenter::FullScreenCallbacks chained = third.Make();
    // Replaces just the close handler; the other callbacks still record into third. The lambda
    // refers to locals of this test, which is fine because the close is clicked before they go out
    // of scope.
    chained.onClose = [&] {
        third.order += 'X';
        // Succeeds only if the presenter counts the closing ad as gone before it calls onClose.
        // Were the ad still marked as showing, this call would be refused like the one above.
        EXPECT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Interstitial, Card(), second.Make()));
    };
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::AppOpen, Card(), std::move(chained)));
    AdPresenter::CloseButton()->Click();
    EXPECT_EQ(third.order, "X");
    EXPECT_EQ(AdPresenter::FullScreenFormat(), AdFormat::Interstitial);
    // The first overlay is destroyed at the end of this frame. That cleanup must be tied to its
    // own objects, not to whatever the presenter is showing by then.
    Frames(1);
    EXPECT_TRUE(AdPresenter::IsFullScreenShowing()) << "the old overlay's end of frame leaves the new one";
}

TEST_F(AdPresenterTest, DismissalsCallNothing) {
    // The lambdas capture nothing, so they convert to plain function pointers. The three ways run
    // through the same steps and must end in the same state.
    const struct {
        const char* how;
        void (*dismiss)();
    } cases[] = {
        {"CloseFullScreen", [] { AdPresenter::CloseFullScreen(); }},
        {"Reset", [] { AdPresenter::Reset(); }},
        {"engine reset", [] { engine::Engine::ResetForTests(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Rewarded, Card(2.f), calls.Make()));
        engine::Button* card = AdPresenter::CreativeButton();
        ASSERT_NE(card, nullptr);
        // A Ref rather than a raw pointer, because the button is destroyed while the test still
        // holds it; Get() then gives null instead of a dangling address.
        const engine::Ref<engine::Button> close(AdPresenter::CloseButton());
        // Half of the 2 s countdown. The reward would fall due one second after the dismissal,
        // inside the 3 s wait below, so a countdown left running would be caught.
        Seconds(1.f);
        c.dismiss();
        EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
        EXPECT_EQ(AdPresenter::CloseButton(), nullptr);
        if (engine::Button* stale = close.Get()) stale->Click();  // still there until the frame ends
        Seconds(3.f);
        EXPECT_EQ(calls.order, "") << "no reward, close or click after it";
        EXPECT_TRUE(close.IsNull()) << "its objects are gone";
        calls = {};
    }
}

TEST_F(AdPresenterTest, TheCardsTapIsTheClickToldOnce) {
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Interstitial, Card(), calls.Make()));
    // Lays the overlay out, so that the card's centre is its real place on screen.
    Frames(1);
    const glm::vec2 card = CentreOf(AdPresenter::CreativeButton());
    uitest::Tap(card);
    EXPECT_EQ(calls.order, "C");
    // The first tap leaves the ad up, so this one reaches the same card again; the presenter has
    // to remember that the click was already told.
    uitest::Tap(card);
    EXPECT_EQ(calls.order, "C") << "one click per showing";
    Seconds(AdPresenter::kInterstitialCloseDelay);
    uitest::Tap(CentreOf(AdPresenter::CloseButton()));
    EXPECT_EQ(calls.order, "CX");
}

TEST_F(AdPresenterTest, TheFullScreenAdSwallowsPressesMeantForTheGame) {
    engine::Canvas* game = uitest::MakeCanvas("Game", 10);
    int gameClicks = 0;
    uitest::MakeButton("Play", game, {540.f, 200.f}, {600.f, 200.f}, &gameClicks);
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Interstitial, Card(), calls.Make()));
    Frames(1);
    uitest::Tap({540.f, 200.f});
    EXPECT_EQ(gameClicks, 0);
    AdPresenter::CloseFullScreen();
    // Lets the hidden overlay be destroyed before the same point is tapped again.
    Frames(1);
    uitest::Tap({540.f, 200.f});
    EXPECT_EQ(gameClicks, 1) << "nothing left in the way";
}

TEST_F(AdPresenterTest, AVideoThatFailsIsToldWithItsReasonAndTheAdComesDown) {
    AdCreative video;
    video.kind = AdCreative::Kind::Video;
    video.videoUrl = "ftp://127.0.0.1/ad.mp4";  // refused: http(s) only
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Interstitial, video, calls.Make()));
    // The refusal is already certain here, but it is reported on the next frame, so the caller has
    // its true result before any callback runs.
    EXPECT_EQ(calls.order, "") << "never inside the call";
    EXPECT_EQ(AdPresenter::CreativeButton(), nullptr) << "a video is no card";
    Frames(1);
    EXPECT_EQ(calls.order, "F");
    EXPECT_FALSE(calls.failure.empty());
    EXPECT_FALSE(AdPresenter::IsFullScreenShowing());
    // Goes past the interstitial's close delay, where a countdown that survived the failure would
    // still have something to do.
    Seconds(6.f);
    EXPECT_EQ(calls.order, "F") << "no close after the failure";
    // The failed ad must have given up its place, or this one would be refused as a second.
    EXPECT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Interstitial, Card(), calls.Make()));
}

// The picture is drawn tinted by its image's colour: anything but white would darken the video.
TEST_F(AdPresenterTest, AVideoPictureIsShownUntinted) {
    AdCreative video;
    video.kind = AdCreative::Kind::Video;
    // The same refused address is enough here: the picture is examined before a frame runs, and so
    // before the failure takes the ad down.
    video.videoUrl = "ftp://127.0.0.1/ad.mp4";
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Rewarded, video, calls.Make()));
    const engine::RawImage* picture = engine::FindObjectOfType<engine::RawImage>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->color, glm::vec4(1.f));
}

TEST_F(AdPresenterTest, ABannerIsReplacedByAnotherOwnersAndAStaleHideIsIgnored) {
    int firstClicks = 0, secondClicks = 0;
    AdPresenter::ShowBanner(1, Card(), AdSize{320, 50}, AdPosition::Bottom, [&] { ++firstClicks; });
    ASSERT_TRUE(AdPresenter::IsBannerShowing());
    AdCreative other = Card();
    other.headline = "Another banner";
    // No hide is needed in between: the newer owner takes the place, and owner 1's click handler
    // goes with the old strip.
    AdPresenter::ShowBanner(2, other, AdSize{320, 50}, AdPosition::Bottom, [&] { ++secondClicks; });
    // The replaced strip is destroyed by the end of this frame; counting strips sooner could still
    // find two.
    Frames(1);
    AdPresenter::HideBanner(1);
    ASSERT_TRUE(AdPresenter::IsBannerShowing()) << "owner 1's banner is not the one shown";
    AdPresenter::BannerButton()->Click();
    EXPECT_EQ(firstClicks, 0);
    EXPECT_EQ(secondClicks, 1);
    int strips = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto* b : engine::FindObjectsOfType<engine::Button>()) strips += b->gameObject()->name == "Strip";
    EXPECT_EQ(strips, 1) << "the replaced strip is gone";
    AdPresenter::HideBanner(2);
    EXPECT_FALSE(AdPresenter::IsBannerShowing());
    EXPECT_EQ(AdPresenter::BannerButton(), nullptr);
}

TEST_F(AdPresenterTest, TheBannerIsItsHeightInPixelsAtEveryWindowSize) {
    const struct { int width, height; } windows[] = {{540, 960}, {1080, 1920}, {1920, 1080}, {375, 812}};
    const engine::Canvas* game = uitest::MakeCanvas("Game", 10);
    for (AdPosition position : {AdPosition::Bottom, AdPosition::Top}) {
        // Shown once per position and then left up while the window changes, so the strip has to
        // follow each resize by itself. The width of 540 asked for here does not fix the strip's
        // width, which must equal the window's in all four sizes.
        AdPresenter::ShowBanner(7, Card(), AdSize::AnchoredAdaptive(engine::AdOrientation::Portrait, 540),
                                position, nullptr);
        for (const auto& w : windows) {
            SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
            engine::Screen::SetSize(w.width, w.height);  // resized while it shows
            Frames(1);
            // Screen y grows upward from the bottom edge: a bottom strip starts at 0, and a top
            // strip ends at the window's height.
            const engine::Rect strip = BannerRect();
            EXPECT_NEAR(strip.size.y, AdSize::kAdaptiveBannerHeight, 0.01f);
            EXPECT_NEAR(strip.size.x, w.width, 0.01f);
            EXPECT_NEAR(strip.min.x, 0.f, 0.01f);
            if (position == AdPosition::Bottom)
                EXPECT_NEAR(strip.min.y, 0.f, 0.01f);
            else
                EXPECT_NEAR(strip.max().y, w.height, 0.01f);
            // The game's canvas lays out above a bottom strip, its own bottom edge clear of it.
            const float lifted = game->layoutArea().min.y * game->scaleFactor();
            // The layout area is in canvas units; multiplied by the scale factor it becomes pixels
            // and can be compared with the strip. A top strip leaves the bottom edge at 0.
            EXPECT_NEAR(lifted, position == AdPosition::Bottom ? strip.size.y : 0.f, 0.01f);
        }
    }
    AdPresenter::HideBanner(7);
    EXPECT_EQ(game->layoutArea().min.y, 0.f) << "the whole screen again";
}

TEST_F(AdPresenterTest, ALongBannerHeadlineIsCutShortInsideTheStrip) {
    AdCreative card = Card();
    card.headline = "Every runner you gather makes the crowd stronger, so gather them all and win big today";
    AdPresenter::ShowBanner(1, card, AdSize{540, 50}, AdPosition::Bottom, nullptr);
    engine::Text* headline = nullptr;
    for (auto* t : AdPresenter::BannerButton()->gameObject()->GetComponentsInChildren<engine::Text>())
        if (t->gameObject()->name == "Headline") headline = t;
    ASSERT_NE(headline, nullptr);
    // The same Text object is held across the resizes, so the presenter has to refit the headline
    // in place rather than build a new one.
    for (const glm::ivec2 window : {glm::ivec2(540, 960), glm::ivec2(1080, 1920), glm::ivec2(375, 812)}) {
        SCOPED_TRACE(window.x);
        engine::Screen::SetSize(window.x, window.y);
        Frames(1);
        const auto* rect = headline->gameObject()->GetComponent<engine::RectTransform>();
        const float scale = engine::Canvas::RootOf(headline->transform())->scaleFactor();
        // Width() measures in canvas units while screenRect() is in pixels, so the root canvas's
        // scale brings the two together before they are compared.
        EXPECT_LE(engine::TextMeasure::Width(headline->text, headline->fontSize) * scale,
                  rect->screenRect().size.x + 0.01f);
        EXPECT_TRUE(headline->text.ends_with("...")) << headline->text;
        EXPECT_TRUE(headline->text.starts_with("Every runner")) << headline->text;
    }
}

TEST_F(AdPresenterTest, ATapOnTheBannerCallsItsOnClick) {
    engine::Screen::SetSize(540, 960);
    int clicks = 0;
    AdPresenter::ShowBanner(3, Card(), AdSize{540, 50}, AdPosition::Bottom, [&] { ++clicks; });
    Frames(1);
    uitest::Tap({60.f, 20.f});  // on the badge's side of the strip
    uitest::Tap({500.f, 40.f});
    // Both taps count, unlike the full-screen card, which reports one click per showing. The strip
    // is 50 pixels high from the bottom edge, so heights 20 and 40 hit it and 60 misses.
    EXPECT_EQ(clicks, 2);
    uitest::Tap({270.f, 60.f});  // just above it
    EXPECT_EQ(clicks, 2);
    // A full-screen ad over it takes the press.
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Banner, Card(), calls.Make()));
    Frames(1);
    // Inside the strip's 50 pixels, so the banner would have counted it had the full-screen ad not
    // been on top.
    uitest::Tap({500.f, 20.f});
    EXPECT_EQ(clicks, 2);
}

TEST_F(AdPresenterTest, AdsOutliveSceneLoadsAndStayOutOfTheFingerprint) {
    constexpr int kScene = 9417;
    engine::SceneRegistry::Register(kScene, [] {
        engine::GameObject::Create("Runner")->transform()->SetPosition({1.f, 0.f, 3.f});
    });
    engine::SceneManager::LoadSceneNow(kScene);
    Frames(1);
    // Taken before any ad exists. The scene's one object does not move, so a different hash after
    // the next frame could come only from the ads' own objects being counted.
    const uint64_t without = engine::SceneStateHash();
    AdPresenter::ShowBanner(1, Card(), AdSize{320, 50}, AdPosition::Bottom, nullptr);
    ASSERT_TRUE(AdPresenter::ShowFullScreen(AdFormat::Rewarded, Card(2.f), calls.Make()));
    Frames(1);
    EXPECT_EQ(engine::SceneStateHash(), without);
    engine::SceneManager::LoadSceneNow(kScene);
    Frames(1);
    EXPECT_TRUE(AdPresenter::IsBannerShowing());
    ASSERT_TRUE(AdPresenter::IsFullScreenShowing());
    // With the two single frames above, 122 frames have passed since the ad was shown, beyond the
    // 120 of its 2 s countdown. The lone "R" also shows that the scene load did not close the ad.
    Seconds(2.f);
    EXPECT_EQ(calls.order, "R") << "its countdown went on through the load";
}

TEST(AdUiPartsTest, WhatANetworkSentIsMadeSafeToDraw) {
    // The accented sample is 6 characters in 9 bytes and must survive a limit of 6. In the
    // malformed one, FF never occurs in UTF-8 and C3 opens a two-byte sequence that "c" does not
    // continue, so both go and "c" stays. That literal is split in two because a hex escape would
    // otherwise take "cd" as more digits.
    const struct {
        std::string text;
        int maxChars;
        std::string drawn;
    } texts[] = {
        {"Plain", 80, "Plain"},
        {std::string(300, 'a'), 80, std::string(80, 'a')},
        {"Caf\xC3\xA9 \xE2\x9C\x93", 6, "Caf\xC3\xA9 \xE2\x9C\x93"},  // characters, not bytes
        {"ab\xFF\xC3"
         "cd",
         80, "abcd"},  // malformed bytes dropped
    };
    for (const auto& t : texts) EXPECT_EQ(engine::adui::CleanText(t.text, t.maxChars), t.drawn);

    const glm::vec4 fallback{0.1f, 0.2f, 0.3f, 1.f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(engine::adui::CleanColor({0.5f, 0.5f, 0.5f, 1.f}, fallback), glm::vec4(0.5f, 0.5f, 0.5f, 1.f));
    // Finite channels are clamped one by one to 0..1, so 2 becomes 1, -1 becomes 0 and the others
    // are kept.
    EXPECT_EQ(engine::adui::CleanColor({2.f, -1.f, 0.5f, 1.f}, fallback), glm::vec4(1.f, 0.f, 0.5f, 1.f));
    EXPECT_EQ(engine::adui::CleanColor({nan, 0.f, 0.f, 1.f}, fallback), fallback);
    // One channel that is not finite, alpha included, discards the whole colour for the fallback;
    // infinity is not clamped to 1.
    EXPECT_EQ(engine::adui::CleanColor({0.f, 0.f, 0.f, inf}, fallback), fallback);
}

}  // namespace

// A word wider than the box on its own (an ad unit id) shrinks the type until it fits, instead of
// running out of the card.
TEST(AdTextFit, AWordWiderThanTheBoxShrinksTheType) {
    const glm::vec2 box{420.f, 200.f};
    const float size =
        engine::adui::FitWrapped("A test ad for /6499,7311/tumbleguard_interstitial", 40.f, 10.f, box);
    EXPECT_LT(size, 40.f);
    // The long word has no space to wrap at, so its width alone has to fit the 420 of the box,
    // whatever the other lines do.
    EXPECT_LE(engine::TextMeasure::Width("/6499,7311/tumbleguard_interstitial", size), box.x);
    // Text that already fits keeps the size asked for: shrinking is for need, not to fill the box.
    EXPECT_FLOAT_EQ(engine::adui::FitWrapped("short words only", 40.f, 10.f, box), 40.f);
}
