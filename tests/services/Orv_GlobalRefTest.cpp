// The configuration accessors: availability before a document, the provider choice, the ad
// interval and its countdown, the reward amounts and the tag caches.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>

#include "platform/core/Log.h"
#include "services/backend/GameDataStore.h"
#include "services/backend/Orv_GlobalRef.h"

namespace {

using Nembra::OrvDigital::GameDataStore;
using Nembra::OrvDigital::GlobalGameData;

// Fixture for accessors that keep their results in static variables. Storing a document does not
// refresh the interval; a test calls InitLoyalty for that, as the countdown cases do.
class Orv_GlobalRefTest : public ::testing::Test {
  protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        Orv_GlobalRef::ResetStatics();
        GameDataStore::Reset();
        // A fixed seed makes the range draws the same on each run.
        Orv_GlobalRef::SeedIntervalRandom(7);
    }

    // Stores a document as the backend client does.
    static void Store(const char* text) {
        engine::JsonParseResult parsed = engine::ParseJson(text, "case");
        ASSERT_TRUE(parsed.value) << parsed.error;
        // Only the stored document is replaced. Tag lists cached from an earlier one stay, which
        // the cache test depends on.
        GameDataStore::current = std::make_shared<const GlobalGameData>(*parsed.value);
    }
    static void StoreGame(const std::string& gameMembers) {
        // The joined text is a temporary that lives until Store returns, so the pointer stays
        // valid while it is parsed.
        Store(("{\"game\": [{" + gameMembers + "}]}").c_str());
    }

    static std::string Reads(int n) {
        std::string seen;
        // Reading has a side effect: each call moves the countdown on. The letters therefore
        // record successive calls, T where an ad may be shown and F where it is skipped.
        for (int i = 0; i < n; ++i) seen += Orv_GlobalRef::AD_INTERVAL_COMPLETE() ? 'T' : 'F';
        return seen;
    }
};

TEST_F(Orv_GlobalRefTest, NothingIsAvailableWithoutAGame) {
    // The first pass has no document at all, the second has one with an empty game list. The cast
    // gives both list elements the same type, without which the list would not compile.
    for (const char* document :
         {static_cast<const char*>(nullptr), R"({"game": [], "tags_regular": [{"tag": "t"}]})"}) {
        if (document) Store(document);
        engine::LogCapture capture;
        EXPECT_FALSE(Orv_GlobalRef::GDD_GAME());
        EXPECT_FALSE(Orv_GlobalRef::GDD_SCOREBOARD());
        // The second document does hold a regular tag, yet it is not offered, because without a
        // game the whole document counts as absent.
        EXPECT_FALSE(Orv_GlobalRef::GDD_TAGS_REGULAR());
        EXPECT_FALSE(Orv_GlobalRef::GDD_TAGS_REWARD());
        EXPECT_FALSE(Orv_GlobalRef::FLAG_AD_VOLUME());
        EXPECT_FALSE(Orv_GlobalRef::GetRewardTriggerAmount(REWARD_TRIGGER::PLAYTIME));
        EXPECT_FALSE(Orv_GlobalRef::AD_PROVIDER());
        EXPECT_FALSE(Orv_GlobalRef::TagsRegular());
        EXPECT_FALSE(Orv_GlobalRef::TagsReward());
        EXPECT_FALSE(Orv_GlobalRef::SOCIAL_MEDIA_TEXT());
        EXPECT_FALSE(Orv_GlobalRef::EXCHANGE_COINS_LINK());
        EXPECT_FALSE(Orv_GlobalRef::EXCHANGE_COINS_TEXT());
        EXPECT_FALSE(Orv_GlobalRef::RATE_US_LINK());
        EXPECT_FALSE(Orv_GlobalRef::DisplayLoyaltyBtn());
        // The caches must stay unset here. An empty list stored now would hide the tags of a later
        // document that has a game.
        EXPECT_FALSE(Orv_GlobalRef::TAGS_REGULAR);
        EXPECT_FALSE(Orv_GlobalRef::TAGS_REWARD);
        EXPECT_NO_THROW(Orv_GlobalRef::InitLoyalty());
        EXPECT_EQ(Orv_GlobalRef::AD_INTERVAL, 0);
        // With an interval of 0 no ad is skipped, so ads are let through even before any
        // configuration.
        EXPECT_EQ(Reads(3), "TTT");
        EXPECT_TRUE(capture.Lines().empty());
    }
}

TEST_F(Orv_GlobalRefTest, GameFieldsBecomeDecisions) {
    StoreGame(
        R"("flag_ad_volume": 1, "flag_loyalty_android": 2, "android_link": "https://x", "android_text": "Swap",
                 "google_play_link": "https://store", "social_media_text": "", "reward_timer": 40,
                 "reward_highscore": 50)");
    EXPECT_EQ(Orv_GlobalRef::FLAG_AD_VOLUME(), true);
    // Loyalty flag 2 means no, while 1 means yes further down. Comparing with false also requires
    // a value to be present, which tells "no" apart from "not available".
    EXPECT_EQ(Orv_GlobalRef::DisplayLoyaltyBtn(), false);
    EXPECT_EQ(Orv_GlobalRef::EXCHANGE_COINS_LINK(), "https://x");
    EXPECT_EQ(Orv_GlobalRef::EXCHANGE_COINS_TEXT(), "Swap");
    EXPECT_EQ(Orv_GlobalRef::RATE_US_LINK(), "https://store");
    EXPECT_EQ(Orv_GlobalRef::SOCIAL_MEDIA_TEXT(), "");
    EXPECT_EQ(Orv_GlobalRef::GetRewardTriggerAmount(REWARD_TRIGGER::PLAYTIME), 40);
    EXPECT_EQ(Orv_GlobalRef::GetRewardTriggerAmount(REWARD_TRIGGER::HIGHSCORE), 50);
    // Trigger values 0 and 3 match neither amount and read as 0, not as missing, since a game is
    // there.
    EXPECT_EQ(Orv_GlobalRef::GetRewardTriggerAmount(static_cast<REWARD_TRIGGER>(0)), 0);
    EXPECT_EQ(Orv_GlobalRef::GetRewardTriggerAmount(static_cast<REWARD_TRIGGER>(3)), 0);

    StoreGame(R"("flag_loyalty_android": 1)");
    EXPECT_EQ(Orv_GlobalRef::DisplayLoyaltyBtn(), true);
    EXPECT_EQ(Orv_GlobalRef::FLAG_AD_VOLUME(), false);
    // Null texts read as empty text once a game is there.
    EXPECT_EQ(Orv_GlobalRef::SOCIAL_MEDIA_TEXT(), "");
    EXPECT_EQ(Orv_GlobalRef::RATE_US_LINK(), "");
}

// One provider flag with the choice it leads to, the exact log line and how many times the ads
// manager is asked for.
struct ProviderCase {
    int flag;
    AdProvider provider;
    const char* line;
    int managerRequests;
};

TEST_F(Orv_GlobalRefTest, ProviderFromFlag) {
    // Flag 0 and unknown flags such as 7 and -1 all choose IMA, and only the log line tells them
    // apart. The ads manager is asked for with ADMOB and RANDOM, not with IMA.
    const ProviderCase cases[] = {
        {0, AdProvider::IMA, "ad provider: IMA", 0},
        {1, AdProvider::ADMOB, "ad provider: ADMOB", 1},
        {2, AdProvider::RANDOM, "ad provider: RANDOM", 1},
        {7, AdProvider::IMA, "ad provider: IMA(default)", 0},
        {-1, AdProvider::IMA, "ad provider: IMA(default)", 0},
    };
    for (const ProviderCase& c : cases) {
        StoreGame("\"flag_admob\": " + std::to_string(c.flag));
        int requests = 0;
        // The listener refers to a local counter, so it is disconnected in the same pass and each
        // case counts from zero.
        const engine::EventConnection connection =
            Orv_GlobalRef::admobManagerNeeded.Connect([&] { ++requests; });
        engine::LogCapture capture;
        EXPECT_EQ(Orv_GlobalRef::AD_PROVIDER(), c.provider) << c.flag;
        Orv_GlobalRef::admobManagerNeeded.Disconnect(connection);
        ASSERT_EQ(capture.Lines().size(), 1u) << c.flag;
        EXPECT_EQ(capture.Lines()[0].text, c.line);
        EXPECT_EQ(requests, c.managerRequests) << c.flag;
        // The direct lookup must agree with the accessor for the same flag. It is called after the
        // capture has been checked, so it cannot affect the line count.
        EXPECT_EQ(Orv_GlobalRef::ChooseProvider(c.flag).provider, c.provider);
    }
}

TEST_F(Orv_GlobalRefTest, InitLoyaltyAsksForTheAdsManagerThroughTheProvider) {
    StoreGame(R"("flag_admob": 1, "ads_between_levels": "2")");
    int requests = 0;
    const engine::EventConnection connection = Orv_GlobalRef::admobManagerNeeded.Connect([&] { ++requests; });
    engine::LogCapture capture;
    Orv_GlobalRef::InitLoyalty();
    Orv_GlobalRef::admobManagerNeeded.Disconnect(connection);
    // Initialising decides the provider once, hence a single request.
    EXPECT_EQ(requests, 1);
    // The order is fixed: the provider, then the interval text as received, then the interval in
    // use.
    ASSERT_EQ(capture.Lines().size(), 3u);
    EXPECT_EQ(capture.Lines()[0].text, "ad provider: ADMOB");
    EXPECT_EQ(capture.Lines()[1].text, "ad_interval from api = 2");
    EXPECT_EQ(capture.Lines()[2].text, "ad_interval fixed = 2");
}

struct CountdownCase {
    const char* members;  // game entry members
    const char* reads;
};

TEST_F(Orv_GlobalRefTest, CountdownSkipsTheIntervalThenShowsOne) {
    // An interval of 3 starts the countdown at 3, so three reads give F, the fourth gives T and
    // the countdown starts again: FFFTFFFT. Surrounding blanks and a plus sign are accepted. Zero,
    // empty, null and missing values skip nothing.
    const CountdownCase cases[] = {
        {R"("ads_between_levels": 3)", "FFFTFFFT"},
        {R"("ads_between_levels": " +3 ")", "FFFTFFFT"},
        {R"("ads_between_levels": "1")", "FTFTFTFT"},
        {R"("ads_between_levels": "0")", "TTTTTTTT"},
        {R"("ads_between_levels": "")", "TTTTTTTT"},
        {R"("ads_between_levels": null)", "TTTTTTTT"},
        {R"("id": 5)", "TTTTTTTT"},
    };
    for (const CountdownCase& c : cases) {
        // A document without an interval text leaves the countdown as it was, so each case needs a
        // fresh start.
        Orv_GlobalRef::ResetStatics();
        StoreGame(c.members);
        Orv_GlobalRef::InitLoyalty();
        EXPECT_EQ(Reads(8), c.reads) << c.members;
    }
}

TEST_F(Orv_GlobalRefTest, EachDocumentRestartsTheCountdown) {
    StoreGame(R"("ads_between_levels": "2")");
    Orv_GlobalRef::InitLoyalty();
    // Two reads use up the interval, so the next would be T. Initialising again refills the
    // countdown, which is why the following reads are FFT.
    EXPECT_EQ(Reads(2), "FF");
    Orv_GlobalRef::InitLoyalty();
    EXPECT_EQ(Reads(3), "FFT");
    // Without a text the countdown is left alone, but nothing is skipped any more.
    StoreGame(R"("id": 1)");
    Orv_GlobalRef::InitLoyalty();
    EXPECT_EQ(Orv_GlobalRef::AD_INTERVAL, 0);
    // The T above refilled the countdown to 2, and the document without a text did not change it.
    // The interval of 0 alone lets both reads through.
    EXPECT_EQ(Orv_GlobalRef::current_interval_index, 2);
    EXPECT_EQ(Reads(2), "TT");
}

TEST_F(Orv_GlobalRefTest, RangeDrawsWithinItsBoundsAndLogsTheDraw) {
    struct RangeCase {
        const char* text;
        const char* logged;
    };
    // The log shows the bounds in the order written, although the draw treats 5-2 like 2-5. Blanks
    // around the numbers are ignored, and of "2-5-9" only the first two numbers count.
    for (const RangeCase& c : {RangeCase{"2-5", "ad_interval from range(2, 5) = "},
                               RangeCase{"5-2", "ad_interval from range(5, 2) = "},
                               RangeCase{" 2 - 5 ", "ad_interval from range(2, 5) = "},
                               RangeCase{"2-5-9", "ad_interval from range(2, 5) = "}}) {
        StoreGame(std::string("\"ads_between_levels\": \"") + c.text + "\"");
        std::set<int> drawn;
        // With four possible values, 200 draws make it very unlikely that one is missed, and the
        // fixed seed keeps the outcome repeatable.
        for (int i = 0; i < 200; ++i) {
            engine::LogCapture capture;
            Orv_GlobalRef::InitLoyalty();
            const int interval = Orv_GlobalRef::AD_INTERVAL;
            EXPECT_GE(interval, 2) << c.text;
            EXPECT_LE(interval, 5) << c.text;
            // The countdown starts at the drawn interval, not at either bound.
            EXPECT_EQ(Orv_GlobalRef::current_interval_index, interval);
            ASSERT_EQ(capture.Lines().size(), 3u);
            EXPECT_EQ(capture.Lines()[2].text, c.logged + std::to_string(interval));
            drawn.insert(interval);
        }
        // Both bounds can be drawn, so the range is inclusive at each end.
        EXPECT_EQ(drawn, (std::set<int>{2, 3, 4, 5})) << c.text;
    }
}

TEST_F(Orv_GlobalRefTest, RangeDrawIsOwnAndSeedable) {
    // The range is wide so that two equal runs of five draws can hardly be chance.
    StoreGame(R"("ads_between_levels": "0-1000000")");
    auto draws = [] {
        std::vector<int> values;
        for (int i = 0; i < 5; ++i) {
            Orv_GlobalRef::InitLoyalty();
            values.push_back(Orv_GlobalRef::AD_INTERVAL);
        }
        return values;
    };
    Orv_GlobalRef::SeedIntervalRandom(42);
    const std::vector<int> first = draws();
    Orv_GlobalRef::SeedIntervalRandom(42);
    EXPECT_EQ(draws(), first);
}

TEST_F(Orv_GlobalRefTest, UnreadableIntervalThrowsAndLetsEveryAdThrough) {
    // The texts cover a lone negative number, missing or non-numeric parts, trailing characters, a
    // double sign, blanks only and numbers beyond 32 bits. Blanks only is an error, whereas an
    // empty text means no interval.
    for (const char* text : {"-3", "x", "x-3", "2-", "3x", "+-3", "   ", "99999999999", "1-99999999999"}) {
        // A valid interval is loaded first, so that the failure has something to clear. One read
        // takes the countdown from 3 to 2.
        StoreGame(R"("ads_between_levels": "3")");
        Orv_GlobalRef::InitLoyalty();
        EXPECT_EQ(Reads(1), "F");
        StoreGame(std::string("\"ads_between_levels\": \"") + text + "\"");
        EXPECT_THROW(Orv_GlobalRef::InitLoyalty(), std::runtime_error) << text;
        // The interval is already 0 when the exception leaves, while the countdown keeps its 2.
        // Ads therefore get through instead of following the previous document's interval.
        EXPECT_EQ(Orv_GlobalRef::AD_INTERVAL, 0) << text;
        EXPECT_EQ(Orv_GlobalRef::current_interval_index, 2) << text;
        EXPECT_EQ(Reads(4), "TTTT") << text;
    }
}

TEST_F(Orv_GlobalRefTest, IntervalSettingsNameTheText) {
    // Parsing reports a bad text through the error member, without throwing. InitLoyalty turns
    // that into an exception and puts the field's name in front, as the last check shows.
    EXPECT_EQ(Orv_GlobalRef::ParseInterval("x-3").error, R"("x-3" is not a number or a range)");
    EXPECT_EQ(Orv_GlobalRef::ParseInterval("99999999999").error,
              R"("99999999999" holds a number beyond the 32-bit range)");
    const IntervalSetting range = Orv_GlobalRef::ParseInterval("5-2");
    EXPECT_EQ(range.kind, IntervalSetting::Kind::Range);
    // The bounds are kept as written; parsing does not put them in order.
    EXPECT_EQ(range.first, 5);
    EXPECT_EQ(range.second, 2);
    EXPECT_EQ(Orv_GlobalRef::ParseInterval(std::nullopt).kind, IntervalSetting::Kind::None);
    try {
        StoreGame(R"("ads_between_levels": "x")");
        Orv_GlobalRef::InitLoyalty();
        // Reached only when nothing was thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), R"(ads_between_levels: "x" is not a number or a range)");
    }
}

TEST_F(Orv_GlobalRefTest, TagCachesAreBuiltOnceFromTheFirstDocumentRead) {
    Store(
        R"({"game": [{}], "tags_regular": [{"tag": "r1"}, {}, {"tag": "r3"}], "tags_reward": [{"tag": "w1"}]})");
    // An entry without a tag keeps its place as an empty optional, so positions match the
    // document.
    const Orv_GlobalRef::TagList regular{"r1", std::nullopt, "r3"};
    EXPECT_EQ(Orv_GlobalRef::TagsRegular(), regular);
    EXPECT_EQ(Orv_GlobalRef::TAGS_REGULAR, regular);
    // Each list is cached at its own first read, so reading the regular tags leaves the reward
    // cache unset.
    EXPECT_FALSE(Orv_GlobalRef::TAGS_REWARD);

    Store(R"({"game": [{}], "tags_regular": [{"tag": "new"}], "tags_reward": [{"tag": "w2"}]})");
    EXPECT_EQ(Orv_GlobalRef::TagsRegular(), regular);
    // The reward tags are read for the first time here, so they come from the second document, and
    // "w1" is never cached.
    EXPECT_EQ(Orv_GlobalRef::TagsReward(), Orv_GlobalRef::TagList{"w2"});
    // This accessor bypasses the cache and shows the current document, so it can differ from
    // TagsRegular.
    EXPECT_EQ(Orv_GlobalRef::GDD_TAGS_REGULAR()->front().tag, "new");

    // An empty list is cached too, even when a later document has tags.
    Orv_GlobalRef::ResetStatics();
    Store(R"({"game": [{}]})");
    EXPECT_EQ(Orv_GlobalRef::TagsRegular(), Orv_GlobalRef::TagList{});
    Store(R"({"game": [{}], "tags_regular": [{"tag": "late"}]})");
    EXPECT_EQ(Orv_GlobalRef::TagsRegular(), Orv_GlobalRef::TagList{});
}

TEST_F(Orv_GlobalRefTest, ResetStaticsRestoresFirstUseValues) {
    // Each value set here differs from its first-use value, so a variable that the reset leaves
    // out makes a check fail.
    Orv_GlobalRef::ADMOB_REWARDED = true;
    Orv_GlobalRef::SIGNIN_FIRST_CHECK_PENDING = false;
    Orv_GlobalRef::AD_INTERVAL = 4;
    Orv_GlobalRef::current_interval_index = 1;
    Orv_GlobalRef::TAGS_REWARD = Orv_GlobalRef::TagList{"x"};
    Orv_GlobalRef::ResetStatics();
    EXPECT_FALSE(Orv_GlobalRef::ADMOB_REWARDED);
    EXPECT_TRUE(Orv_GlobalRef::SIGNIN_FIRST_CHECK_PENDING);
    EXPECT_EQ(Orv_GlobalRef::AD_INTERVAL, 0);
    EXPECT_EQ(Orv_GlobalRef::current_interval_index, -1);
    // The cache must be unset and not merely empty, because an empty list would count as already
    // built.
    EXPECT_FALSE(Orv_GlobalRef::TAGS_REWARD);
}

}  // namespace
