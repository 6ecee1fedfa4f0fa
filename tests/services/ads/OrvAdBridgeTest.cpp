// The ad bridge: which requests reach which provider, the tag path's failures, the tag filling
// and the reward, credited once per completed rewarded ad.
#include <gtest/gtest.h>

#include <string>

#include "AdFixture.h"
#include "core/ServiceRequests.h"
#include "platform/core/Log.h"
#include "services/ads/AdmobFormats.h"
#include "services/backend/ServiceSettings.h"
#include "support/BackendProcess.h"
#include "support/ServiceBackend.h"

namespace adtest {
namespace {

using Nembra::OrvDigital::AdmobFormats;

// An ads SDK whose interstitial and rewarded ads are ready as told; a show opens the ad.
class FakeAdmob : public AdmobFormats {
  public:
    // Read at the moment of each call, so a test sets it before the request whose outcome it
    // wants.
    bool ready = true;
    int interstitials = 0, rewardeds = 0;
    bool CanShowInterstitialAd() const override { return ready; }
    bool CanShowRewardedAd() const override { return ready; }
    void ShowInterstitialAd() override {
        // Counts attempts, not opened ads: a show without a ready ad raises the counter too, which
        // is why the "sdk not ready, rewarded" case expects one show.
        ++interstitials;
        if (ready) OnAdOpeningEvent.Invoke();
    }
    bool ShowRewardedAd() override {
        ++rewardeds;
        // Cleared on each show, so a test that wants a reward must set the flag after the request
        // has returned and before it fires the closed event.
        Orv_GlobalRef::ADMOB_REWARDED = false;
        // Both events fire inside the call. The bridge has therefore reacted by the time the
        // request returns, and tests can check game time or the message without running a frame.
        if (!ready) OnAdFailedToLoadEvent.Invoke();
        if (ready) OnAdOpeningEvent.Invoke();
        return ready;
    }
    void ShowAppOpenAd() override {}
    void CheckRequestBanner() override {}
};

// Bridge tests against the fixture's local server, with a working tag per list and a counter for
// the shop opening that follows a credited reward. The SDK is absent unless a test calls
// UseFakeAdmob.
class OrvAdBridgeTest : public AdTest {
  public:
    void SetUp() override {
        AdTest::SetUp();
        Quillo::ServiceRequests::shopOpenRequested.Connect([this] { ++shopOpened; });
        Serve("/regular", InlineVast(Url("/ad.mp3")));
        Serve("/reward", InlineVast(Url("/ad.mp3")));
        // Two seconds at 8000 Hz give 16000 samples, so 32000 data bytes after a 44-byte header;
        // short enough for an ad to play out within a few hundred frames.
        Serve("/ad.mp3", Wav(2.f));
    }
    void UseFakeAdmob() {
        // Installing the factory creates nothing yet. The sdk pointer stays null until the factory
        // is called, which in these tests happens once InitLoyalty runs on a configuration that
        // wants the SDK.
        AdmobFormats::factory = [this](engine::GameObject& go) {
            sdk = go.AddComponent<FakeAdmob>();
            return sdk;
        };
    }
    bool Settled() {
        // For a normal request loadingrewardad is false from the start, so idle HTTP alone settles
        // it; a rewarded one must also have ended, either by an event or by the bridge dropping
        // the request.
        return engine::Http::InFlight() == 0 &&
               (events.complete + events.failed > 0 || !bridge->loadingrewardad);
    }
    int TagHits() { return Hits("/regular") + Hits("/reward"); }

    int shopOpened = 0;
    FakeAdmob* sdk = nullptr;
};

TEST_F(OrvAdBridgeTest, TheIntervalSkipsOpportunitiesAndEveryRequestIsCounted) {
    BuildAll();
    // The extra text is pasted directly behind the flag_admob member, so it has to begin with its
    // own comma.
    ConfigureTags("/regular", "/reward", ", \"ads_between_levels\": \"2\"");
    Orv_GlobalRef::InitLoyalty();
    engine::LogCapture logs;
    std::string shown;
    for (int i = 0; i < 6; ++i) {
        const int before = Hits("/regular");
        bridge->LoadAdNormal();
        // The frame waits for the tag's answer, so the hit counter is final before it is compared
        // with the value taken ahead of the request.
        Frame();
        shown += Hits("/regular") > before ? 'Y' : 'n';
    }
    // An interval of 2 lets two opportunities pass and uses the third, then starts over: four
    // skips, matching the four cooldown lines, and two fetches in six requests.
    EXPECT_EQ(shown, "nnYnnY");
    EXPECT_EQ(logs.Count("[ADMOB]:[AdBridge (Nembra.OrvDigital.OrvAdBridge)]: ad_interval cooldown"), 4u);
    EXPECT_EQ(OrvAdBridge::adsRequested, 6);
    EXPECT_EQ(bridge->normalRequests, 6);
}

// With flag 1 a rewarded request goes to the SDK even if nothing is ready, giving one show and the
// message. With flag 2 readiness is asked first, so an SDK that is not ready sees no show and the
// tag is fetched instead.
TEST_F(OrvAdBridgeTest, RequestsByProviderAndSdkReadiness) {
    struct Case {
        const char* name;
        const char* flagAdmob;  // nullptr: no configuration stored
        bool sdk, ready, rewarded;
        int tagHits, sdkShows;
        bool message;
    } cases[] = {
        {"no configuration, normal", nullptr, false, false, false, 0, 0, false},
        {"no configuration, rewarded", nullptr, false, false, true, 0, 0, true},
        {"tags, normal", "0", false, false, false, 1, 0, false},
        {"unknown flag is tags", "7", false, false, true, 1, 0, false},
        {"sdk without a manager, normal", "1", false, false, false, 0, 0, false},
        {"sdk without a manager, rewarded", "1", false, false, true, 0, 0, true},
        {"sdk not ready, rewarded", "1", true, false, true, 0, 1, true},
        {"sdk ready, rewarded", "1", true, true, true, 0, 1, false},
        {"random without a manager goes to tags", "2", false, false, false, 1, 0, false},
        {"random, sdk not ready goes to tags", "2", true, false, true, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sdk) UseFakeAdmob();
        BuildAll();
        Listen();
        // The server's hit counters belong to the fixture and survive ResetAll, so each case
        // measures a difference.
        const int hitsBefore = TagHits();
        if (c.flagAdmob) {
            Configure(std::string("\"flag_admob\": ") + c.flagAdmob,
                      "[{\"tag\": \"" + Url("/regular") + "\"}]", "[{\"tag\": \"" + Url("/reward") + "\"}]");
            Orv_GlobalRef::InitLoyalty();  // as a stored document does: the manager comes up
        }
        // Null in the cases without a factory; readiness must be in place before the request below
        // asks for it.
        if (sdk) sdk->ready = c.ready;
        if (c.rewarded)
            bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
        else
            bridge->LoadAdNormal();
        Frame();
        EXPECT_EQ(TagHits() - hitsBefore, c.tagHits);
        EXPECT_EQ(sdk ? sdk->interstitials + sdk->rewardeds : 0, c.sdkShows);
        EXPECT_EQ(message->activeSelf(), c.message);
        if (c.message) {
            EXPECT_FALSE(bridge->loadingrewardad);
            EXPECT_EQ(engine::Time::timeScale, 1.f);
        }
        engine::Engine::ResetForTests();
        ResetAll();
        // The component went with the engine reset. A stale pointer would be read by the next case
        // that has no SDK, both when setting ready and when counting shows.
        sdk = nullptr;
        events = {};
    }
}

// The bridge's random generator is seeded with 11 in SetUp, so the split is the same on each run.
// The bounds accept 71 to 129 of 200, around an expected 100.
TEST_F(OrvAdBridgeTest, RandomSendsAboutHalfToAReadySdk) {
    UseFakeAdmob();
    BuildAll();
    Configure("\"flag_admob\": 2", "[{\"tag\": \"" + Url("/regular") + "\"}]");
    Orv_GlobalRef::InitLoyalty();
    ASSERT_TRUE(sdk);
    // Ending each ad inside its own opening event leaves no ad open when the loop makes its next
    // request, and brings the time scale back to 1.
    sdk->OnAdOpeningEvent.Connect([this] { sdk->OnAdClosedEvent.Invoke(); });  // closes at once
    const int requests = 200;
    for (int i = 0; i < requests; ++i) bridge->LoadAdNormal();
    EXPECT_GT(sdk->interstitials, requests / 2 - 30);
    EXPECT_LT(sdk->interstitials, requests / 2 + 30);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    // The loop ran no frames, so the tag requests among the 200 are still unanswered; they are
    // dropped here.
    engine::Http::Reset();
}

TEST_F(OrvAdBridgeTest, SdkAdsStopGameTimeAndTheRewardNeedsTheSdksWord) {
    for (bool earned : {false, true}) {
        SCOPED_TRACE(earned ? "earned" : "closed early");
        UseFakeAdmob();
        BuildAll();
        Configure("\"flag_admob\": 1");
        Orv_GlobalRef::InitLoyalty();
        ASSERT_TRUE(sdk);
        bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
        EXPECT_TRUE(player->IsAdmobAd());
        EXPECT_EQ(engine::Time::timeScale, 0.f);
        EXPECT_TRUE(player->isAdPlaying);
        EXPECT_FALSE(overlay->activeSelf());  // the SDK draws its own
        // Set only now because the fake's show cleared it; the bridge reads it when the closed
        // event arrives.
        Orv_GlobalRef::ADMOB_REWARDED = earned;
        sdk->OnAdClosedEvent.Invoke();
        EXPECT_EQ(engine::Time::timeScale, 1.f);
        EXPECT_FALSE(bridge->loadingrewardad);
        EXPECT_EQ(Quillo::GameFlow::COINS, earned ? OrvAdBridge::kFreeCoinsReward : 0);
        EXPECT_EQ(shopOpened, earned ? 1 : 0);
        engine::Engine::ResetForTests();
        ResetAll();
        sdk = nullptr;
        shopOpened = 0;
        // The resets drop the connection made in SetUp, so it is made again; without this the
        // second pass would count no shop opening.
        Quillo::ServiceRequests::shopOpenRequested.Connect([this] { ++shopOpened; });
    }
}

TEST_F(OrvAdBridgeTest, AnEmptyTagListFetchesTheConfigurationAgain) {
    Nembra::OrvDigital::ServiceSettings saved = Nembra::OrvDigital::ServiceSettings::current;
    // The service addresses point at the fixture's server, which has no route for the
    // configuration. It answers 404 but counts the hit first, and the hit is what this test needs.
    Nembra::OrvDigital::ServiceSettings::current.backendUrl = Url("");
    Nembra::OrvDigital::ServiceSettings::current.deviceUrl = Url("");
    engine::GameObject::Create("API_Manager")->AddComponent<Nembra::OrvDigital::API_Manager>();
    // Lets the manager make its own start-up requests before the baseline is taken, so they do not
    // count as fetches caused by an empty list.
    Frame();
    BuildAll();
    Configure("\"flag_admob\": 0");
    const std::string configPath = "/video_games/production/" + Nembra::OrvDigital::API_Manager::GAME_ID;
    const int fetches = Hits(configPath);
    // The normal request has to come first: both passes share one message panel, and nothing here
    // hides it again after the rewarded pass has shown it.
    for (bool rewarded : {false, true}) {
        engine::LogCapture logs;
        if (rewarded)
            bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
        else
            bridge->LoadAdNormal();
        Frame();
        EXPECT_TRUE(logs.Contains("no tags found to load ad"));
        EXPECT_EQ(message->activeSelf(), rewarded);
        EXPECT_FALSE(bridge->loadingrewardad);
    }
    EXPECT_EQ(Hits(configPath), fetches + 2);
    // These settings are not part of ResetAll, so they would otherwise carry over into later
    // tests.
    Nembra::OrvDigital::ServiceSettings::current = saved;
}

TEST_F(OrvAdBridgeTest, ARewardedRequestWhileOneIsInProgressIsIgnored) {
    BuildAll();
    ConfigureTags("/regular", "/reward");
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    Frame();
    EXPECT_EQ(Hits("/reward"), 1);
    // The ignored request still counts as requested, although only one tag fetch reached the
    // server.
    EXPECT_EQ(OrvAdBridge::adsRequested, 2);
}

// A failed status and a 200 answer with an unusable body must end alike: the request is released,
// the player is never involved, and only a user waiting for a reward is told.
TEST_F(OrvAdBridgeTest, ATagThatFailsOrIsNoVastDocumentShowsTheMessageForARewardOnly) {
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* log;
    } cases[] = {
        {"server error", "busy", 503, "Error: "},
        {"no closing tag", "<VAST version=\"3.0\"><Ad>", 200, "tag response: <VAST"},
        {"empty body", "", 200, "tag response: "},
    };
    for (const Case& c : cases) {
        for (bool rewarded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rewarded ? ", rewarded" : ", normal"));
            BuildAll();
            Listen();
            Serve("/regular", c.body, c.status);
            Serve("/reward", c.body, c.status);
            ConfigureTags("/regular", "/reward");
            engine::LogCapture logs;
            if (rewarded)
                bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
            else
                bridge->LoadAdNormal();
            ASSERT_TRUE(FramesUntil([&] { return Settled(); }, 10));
            // A few more frames give a wrongly accepted tag time to reach the player, which the
            // loading count below would show.
            for (int i = 0; i < 3; ++i) Frame();
            EXPECT_TRUE(logs.Contains(c.log));
            EXPECT_EQ(message->activeSelf(), rewarded);
            EXPECT_FALSE(bridge->loadingrewardad);
            EXPECT_EQ(events.loading, 0);  // the player never got it
            EXPECT_FALSE(bridge->AdPending());
            engine::Engine::ResetForTests();
            ResetAll();
            events = {};
        }
    }
}

// The rule looks at positions, not at well-formed markup. In <a>123</VAST> the first '>' is at 2
// and the close at 6, four apart, and it is refused. With 1234 the close is at 7, five apart, and
// accepted; in <VAST></VAST> they are one apart and accepted too. A body without the close is
// refused.
TEST_F(OrvAdBridgeTest, BodyAcceptanceRule) {
    struct Case {
        const char* body;
        bool accepted;
    } cases[] = {
        {"<VAST version=\"3.0\"></VAST>", true},
        {"<VAST></VAST>", true},
        {"<VAST version=\"3.0\">", false},
        {"", false},
        {"<a>1234</VAST>", true},
        {"<a>123</VAST>", false},  // the close stands exactly four characters after the first '>'
        {"no markup </VAST>", true},
    };
    for (const Case& c : cases) EXPECT_EQ(OrvAdBridge::IsVastBody(c.body), c.accepted) << c.body;
}

TEST_F(OrvAdBridgeTest, PlaceholdersAreFilledAndLogged) {
    BuildAll();
    // Plain statics, so they can be set without an API_Manager in the scene.
    Nembra::OrvDigital::API_Manager::user_ip = "10.0.0.7";
    Nembra::OrvDigital::API_Manager::advertising_id = "ad id/1";
    Serve("/t", InlineVast(Url("/ad.mp3")));
    Configure("\"flag_admob\": 0", "[{\"tag\": \"" + Url("/t") +
                                       "?ua={UA}&ip={IP}&cb={CB}&again={CB}&id={ADVERTISERID}&x={ip}\"}]");
    engine::LogCapture logs;
    bridge->LoadAdNormal();
    Frame();
    ASSERT_EQ(Hits("/t"), 1);
    // LastParams keeps the query of the latest request to any path, so it is read after a single
    // frame, before the media request that follows the tag can replace it.
    const auto params = LastParams();
    auto value = [&](const char* key) {
        auto it = params.find(key);
        // A visible marker tells a parameter that is missing from one that was sent empty.
        return it == params.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(value("ip"), "10.0.0.7");
    EXPECT_EQ(value("id"), "ad id/1");  // sent percent-encoded, read back decoded
    EXPECT_FALSE(value("cb").empty());
    // Every occurrence of a placeholder in one tag gets the same value.
    EXPECT_EQ(value("cb"), value("again"));
    EXPECT_EQ(value("x"), "{ip}");  // matched case-sensitively
    EXPECT_TRUE(logs.Contains("UA replaced wth: "));
    EXPECT_TRUE(logs.Contains("IP replaced wth: 10.0.0.7"));
    EXPECT_TRUE(logs.Contains("ADVERTISERID replaced wth: ad id/1"));
    // The tag is logged as configured, with its placeholders still in it.
    EXPECT_TRUE(logs.Contains("ad tag: " + Url("/t") + "?ua={UA}"));
}

TEST_F(OrvAdBridgeTest, OneTagIsAlwaysUsedAndSeveralAreChosenAmong) {
    BuildAll();
    // The body "x" is no VAST document, so each request ends right after its fetch and no ad gets
    // in the way of the next one.
    Serve("/a", "x");
    Serve("/b", "x");
    Configure("\"flag_admob\": 0", "[{\"tag\": \"" + Url("/a") + "\"}, {\"tag\": \"" + Url("/b") + "\"}]",
              "[{\"tag\": \"" + Url("/a") + "\"}]");
    for (int i = 0; i < 10; ++i) {
        bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
        // A rewarded request made while another is in progress is ignored, so each must end before
        // the next or the count of 10 would fall short.
        ASSERT_TRUE(FramesUntil([&] { return !bridge->loadingrewardad; }, 10));
    }
    EXPECT_EQ(Hits("/a"), 10);
    for (int i = 0; i < 60; ++i) {
        bridge->LoadAdNormal();
        Frame();
    }
    EXPECT_GT(Hits("/b"), 15);
    // The ten rewarded requests also went to this path and are taken off. Each tag then needs more
    // than 15 of the 60 normal requests, where an even split gives 30.
    EXPECT_GT(Hits("/a") - 10, 15);
}

TEST_F(OrvAdBridgeTest, ANullTagFailsTheRequestWithAnErrorLine) {
    BuildAll();
    Configure("\"flag_admob\": 0", "[]", "[{\"tag\": null}]");
    engine::LogCapture logs;
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    // No frame is run: the failure is reported within the request itself, before anything is sent.
    EXPECT_TRUE(logs.Contains("error while loading ad from tag"));
    EXPECT_TRUE(message->activeSelf());
    EXPECT_FALSE(bridge->loadingrewardad);
}

// The player's events straight into the bridge, for a rewarded request in progress.
TEST_F(OrvAdBridgeTest, TheRewardIsCreditedOncePerCompletedRewardedAd) {
    // A credit needs a start followed by a complete. In SCSC the first pair uses up the rewarded
    // request, so the second adds nothing and the total stays 3000; in SFC the failure ends the
    // request before the complete arrives.
    struct Case {
        const char* events;  // S start, C complete, F failed
        int coins;
    } cases[] = {
        {"SC", 3000}, {"SCC", 3000}, {"SCSC", 3000}, {"C", 0}, {"SF", 0}, {"SFC", 0}, {"F", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.events);
        BuildAll();
        engine::GameObject* asker = engine::GameObject::Create("Asker");
        // Puts the bridge in the middle of a rewarded request without any download, so the events
        // below are the only input.
        bridge->loadingrewardad = true;
        OrvAdBridge::source = asker->transform();
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'S') Vo_AdPlay::OnAdStart.Invoke();
            if (*e == 'C') Vo_AdPlay::OnAdComplete.Invoke();
            if (*e == 'F') Vo_AdPlay::OnAdFailedToLoad.Invoke();
        }
        EXPECT_EQ(Quillo::GameFlow::COINS, c.coins);
        EXPECT_EQ(shopOpened, c.coins ? 1 : 0);
        // Crediting clears the asker; an ad that ends without a credit leaves it set.
        EXPECT_EQ(static_cast<bool>(OrvAdBridge::source), c.coins == 0);
        EXPECT_EQ(engine::Time::timeScale, 1.f);
        engine::Engine::ResetForTests();
        ResetAll();
        shopOpened = 0;
        Quillo::ServiceRequests::shopOpenRequested.Connect([this] { ++shopOpened; });
    }
}

TEST_F(OrvAdBridgeTest, ARewardedTagAdCreditsItsCoinsWhenItCompletes) {
    BuildAll();
    Listen();
    ConfigureTags("/regular", "/reward");
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    EXPECT_TRUE(bridge->AdPending());  // the tag is downloading
    ASSERT_TRUE(FramesUntil([&] { return events.loading > 0; }, 60));
    EXPECT_TRUE(bridge->AdPending());  // the media is
    // The limit is 300 frames of 1/60 s, five seconds for a two-second ad.
    ASSERT_TRUE(FramesUntil([&] { return events.complete + events.failed > 0; }, 5 * 60));
    EXPECT_FALSE(bridge->AdPending());
    EXPECT_EQ(events.order, "LSC");
    EXPECT_EQ(Quillo::GameFlow::COINS, OrvAdBridge::kFreeCoinsReward);
    EXPECT_EQ(shopOpened, 1);
    EXPECT_FALSE(bridge->loadingrewardad);
    EXPECT_FALSE(message->activeSelf());
    // A normal ad afterwards earns nothing.
    bridge->LoadAdNormal();
    // The event counters run on from the rewarded ad, so the second completion is the normal
    // one's.
    ASSERT_TRUE(FramesUntil([&] { return events.complete == 2; }, 5 * 60));
    EXPECT_EQ(Quillo::GameFlow::COINS, OrvAdBridge::kFreeCoinsReward);
    EXPECT_EQ(OrvAdBridge::adsShown, 2);
}

// The bridge stops game time on an ad's start, so if it is destroyed before the end it must
// restore the time scale itself; no other listener here would.
TEST_F(OrvAdBridgeTest, ABridgeGoneMidAdStartsGameTimeAgain) {
    BuildBridge();
    Vo_AdPlay::OnAdStart.Invoke();
    ASSERT_EQ(engine::Time::timeScale, 0.f);
    engine::Destroy(bridge->gameObject());
    // The destruction takes effect with the frame, so the checks come after it.
    Frame();
    EXPECT_EQ(engine::Time::timeScale, 1.f);
    EXPECT_FALSE(OrvAdBridge::instance);
    Vo_AdPlay::OnAdComplete.Invoke();  // nobody listens any more
}

TEST_F(OrvAdBridgeTest, OneBridgeSurvivesReloadsAndACopyRemovesItself) {
    BuildBridge();
    EXPECT_TRUE(bridge->gameObject()->dontDestroyOnLoad);
    auto* copy = engine::GameObject::Create("AdBridge2")->AddComponent<OrvAdBridge>();
    // The copy is already gone when AddComponent returns, hence the null result.
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(OrvAdBridge::instance.Get(), bridge);
    Quillo::ServiceRequests::normalAdRequested.Invoke();
    // One request signal is counted once, so the copy left no second handler that reaches this
    // bridge.
    EXPECT_EQ(bridge->normalRequests, 1);
}

// Derives from AdTest directly, so the canned tags and media of the bridge tests are not served
// here.
class BackendAdTest : public AdTest {};

// The whole path against the local backend: its configuration, its reward tag with the
// placeholders filled, its video over https, its tracking, and the coins.
TEST_F(BackendAdTest, ARewardedAdFromTheLocalBackendPlaysToItsEndAndCredits) {
    engine::test::BackendProcess backend;
    const Nembra::OrvDigital::ServiceSettings saved = Nembra::OrvDigital::ServiceSettings::current;
    engine::test::PointServicesAt(backend);
    // A fatal failure inside a helper returns only from that helper, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;

    engine::GameObject::Create("API_Manager")->AddComponent<Nembra::OrvDigital::API_Manager>();
    BuildAll();
    Listen();
    // From here on the checks are expectations, not assertions, so a failure still reaches the
    // clean-up at the end.
    EXPECT_TRUE(FramesUntil([] { return Nembra::OrvDigital::GameDataStore::current != nullptr; }, 600));
    bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
    // The video streams in real time, so frames keep to the wall clock; frames run as fast as
    // possible would outpace it.
    EXPECT_TRUE(RealFramesUntil([&] { return events.complete + events.failed > 0; }, 30.0));
    EXPECT_EQ(events.order, "LSC");
    EXPECT_TRUE(player->isVideoAd());
    EXPECT_EQ(Quillo::GameFlow::COINS, OrvAdBridge::kFreeCoinsReward);
    EXPECT_EQ(engine::Time::timeScale, 1.f);

    std::string requests;
    for (const std::string& line : backend.RequestLog()) requests += line + "\n";
    EXPECT_NE(requests.find("path=/vast/reward_1.xml"), std::string::npos) << requests;
    EXPECT_NE(requests.find("path=/media/test_video.mp4"), std::string::npos) << requests;
    EXPECT_NE(requests.find("path=/vast/track"), std::string::npos) << requests;

    // The backend process lives until the function returns, so the players that use its video are
    // torn down while it still runs. The HTTP and service settings are shared by later tests and
    // are put back last.
    engine::Engine::ResetForTests();
    engine::VideoPlayer::FinishTeardown();
    engine::Http::Configure(engine::HttpSettings{});
    Nembra::OrvDigital::ServiceSettings::current = saved;
}

}  // namespace
}  // namespace adtest
