// The development network's client: every field of a load answer checked, and the client against
// the real local backend for fills, no-fills, errors, cancels and the events it reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "EngineFixture.h"
#include "platform/ads/DevAdNetwork.h"
#include "platform/json/Json.h"
#include "platform/net/Http.h"
#include "support/BackendProcess.h"

using engine::AdCreative;
using engine::AdLoadAnswer;
using engine::DevAdNetwork;
using engine::Json;
using engine::test::BackendProcess;

namespace {

// This answer fills in the optional fields too, so that a case can spoil or remove one and leave
// the rest valid. The unknown "later_field" must be ignored, since the answer still has to parse
// as a fill.
constexpr const char* kGoodFill = R"({"result":"fill","ad_id":"dev-rewarded-7",
    "creative":{"kind":"video","headline":"Tumbleguard test ad","body":"A test rewarded ad",
                "background":"#1E6b3a","accent":"#ffe066","video_url":"https://127.0.0.1:4/media/v.mp4",
                "seconds":6.5},
    "reward":{"type":"coins","amount":10},"paid":{"currency":"USD","micros":25000},
    "expires_in":1800,"show_error":"cannot show","reward_after_close":true,"later_field":[1,2]})";

// The good fill with the value at pointer replaced (or removed when value is discarded).
std::string GoodFillWith(const std::string& pointer, const Json& value) {
    // The text is parsed afresh on each call, so a change made for one case cannot reach another.
    Json body = Json::parse(kGoodFill);
    // Removal needs the parent object and the last key: "/creative/video_url" erases "video_url"
    // from "/creative", and "/ad_id" erases from the root. A null would not do as the mark for
    // this, because null is a value that JSON can hold.
    if (value.is_discarded())
        body.at(Json::json_pointer(pointer).parent_pointer()).erase(Json::json_pointer(pointer).back());
    else
        body[Json::json_pointer(pointer)] = value;
    // dump() without an indent writes no spaces around colons, which the search for the card body
    // further down depends on.
    return body.dump();
}

// Edits the text itself, for values that a Json cannot carry, such as 1e309, which is beyond a
// double's range. Only the first match is replaced, and the searched text must be present:
// otherwise find returns npos and replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// The mark that tells GoodFillWith to remove a field instead of setting it.
const Json kRemoved = Json::value_t::discarded;

}  // namespace

TEST(DevAdNetworkParse, AGoodFillKeepsEveryField) {
    const AdLoadAnswer answer = DevAdNetwork::ParseLoadAnswer(kGoodFill);
    ASSERT_EQ(answer.result, AdLoadAnswer::Result::Fill) << answer.message;
    EXPECT_EQ(answer.adId, "dev-rewarded-7");
    EXPECT_EQ(answer.creative.kind, AdCreative::Kind::Video);
    EXPECT_EQ(answer.creative.headline, "Tumbleguard test ad");
    EXPECT_EQ(answer.creative.body, "A test rewarded ad");
    // Each pair of hex digits is one channel over 255, so 1e is 30 / 255, about 0.118. The colour
    // mixes upper and lower case, and both must be read.
    EXPECT_FLOAT_EQ(answer.creative.background.x, 0x1e / 255.f);
    EXPECT_FLOAT_EQ(answer.creative.background.y, 0x6b / 255.f);
    EXPECT_FLOAT_EQ(answer.creative.background.z, 0x3a / 255.f);
    // The six digits carry no alpha, so the colour must come out opaque.
    EXPECT_FLOAT_EQ(answer.creative.background.w, 1.f);
    EXPECT_FLOAT_EQ(answer.creative.accent.x, 1.f);
    EXPECT_EQ(answer.creative.videoUrl, "https://127.0.0.1:4/media/v.mp4");
    EXPECT_FLOAT_EQ(answer.creative.seconds, 6.5f);
    EXPECT_EQ(answer.reward.type, "coins");
    EXPECT_EQ(answer.reward.amount, 10);
    EXPECT_EQ(answer.paid.currencyCode, "USD");
    // Micros are millionths of the currency unit: 25000 is 0.025 dollars.
    EXPECT_EQ(answer.paid.valueMicros, 25000);
    EXPECT_EQ(answer.expiresInSeconds, 1800);
    EXPECT_EQ(answer.showError, "cannot show");
    EXPECT_TRUE(answer.rewardAfterClose);
}

TEST(DevAdNetworkParse, OptionalFieldsTakeTheirDefaults) {
    const AdLoadAnswer answer =
        DevAdNetwork::ParseLoadAnswer(R"({"result":"fill","ad_id":"a","creative":{"kind":"card"}})");
    ASSERT_EQ(answer.result, AdLoadAnswer::Result::Fill) << answer.message;
    // Compared with a freshly made creative and not with a literal, so the default colour can
    // change without touching this test.
    const AdCreative defaults;
    EXPECT_EQ(answer.creative.kind, AdCreative::Kind::Card);
    EXPECT_EQ(answer.creative.background, defaults.background);
    EXPECT_EQ(answer.creative.seconds, 0.f);
    EXPECT_TRUE(answer.creative.videoUrl.empty());
    // Leaving out the whole reward is fine and gives zero, whereas a reward that is present
    // without its type is an error in the cases below.
    EXPECT_EQ(answer.reward.amount, 0);
    EXPECT_EQ(answer.paid.valueMicros, 0);
    EXPECT_EQ(answer.expiresInSeconds, 3600);
    EXPECT_TRUE(answer.showError.empty());
    EXPECT_FALSE(answer.rewardAfterClose);

    // The two answers that carry no ad. A no-fill leaves the message empty, and an error passes on
    // the network's own words.
    const struct {
        const char* body;
        AdLoadAnswer::Result result;
        const char* message;
    } others[] = {
        {R"({"result":"no_fill"})", AdLoadAnswer::Result::NoFill, ""},
        {R"({"result":"error","message":"out of ads"})", AdLoadAnswer::Result::Error, "out of ads"},
    };
    for (const auto& c : others) {
        const AdLoadAnswer other = DevAdNetwork::ParseLoadAnswer(c.body);
        EXPECT_EQ(other.result, c.result) << c.body;
        EXPECT_EQ(other.message, c.message) << c.body;
    }
}

TEST(DevAdNetworkParse, AWrongFieldIsAnErrorNamingIt) {
    // Each body breaks one rule, and the expected text begins with the field's path where a field
    // is at fault. Length cases sit one past the limit, such as 81 bytes against 80, and number
    // cases sit just outside the range, such as 0 and 172801 for 1 to 172800. The 600 brackets are
    // balanced, so depth is their only syntax problem. 18446744073709551615 is the largest
    // unsigned 64-bit value, which a signed 64-bit amount cannot hold.
    const struct {
        std::string body;
        const char* message;  // contained in the error's message
    } cases[] = {
        {"", "load answer:1:1"},
        {"<html>", "load answer:1:1"},
        {R"({"result":"fill")", "load answer:1:"},
        {"[]", "not a JSON object"},
        {std::string(600, '[') + std::string(600, ']'), "nesting deeper"},
        {R"({"result":"fill","pad":")" + std::string(70000, 'x') + "\"}", "larger than 65536 bytes"},
        {"{}", "result: missing"},
        {R"({"result":"maybe"})", "result: not fill, no_fill or error"},
        {R"({"result":7})", "result: not a string"},
        {R"({"result":"error"})", "message: missing"},
        {R"({"result":"error","message":")" + std::string(201, 'm') + "\"}",
         "message: longer than 200 bytes"},
        {GoodFillWith("/ad_id", kRemoved), "ad_id: missing"},
        {GoodFillWith("/ad_id", ""), "ad_id: empty"},
        {GoodFillWith("/ad_id", std::string(65, 'a')), "ad_id: longer than 64 bytes"},
        {GoodFillWith("/ad_id", "dev ad"), "ad_id: not printable ASCII"},
        {GoodFillWith("/ad_id", 12), "ad_id: not a string"},
        {GoodFillWith("/creative", kRemoved), "creative: missing"},
        {GoodFillWith("/creative", "card"), "creative: not an object"},
        {GoodFillWith("/creative/kind", "gif"), "creative.kind: not card or video"},
        {GoodFillWith("/creative/headline", std::string(81, 'h')), "creative.headline: longer than 80 bytes"},
        {GoodFillWith("/creative/body", std::string(201, 'b')), "creative.body: longer than 200 bytes"},
        {GoodFillWith("/creative/body", "two\nlines"), "creative.body: holds a control character"},
        {GoodFillWith("/creative/background", "#12345"), "creative.background: "},
        {GoodFillWith("/creative/background", "#12345g"), "creative.background: not a #rrggbb colour"},
        {GoodFillWith("/creative/accent", "red"), "creative.accent: "},
        {GoodFillWith("/creative/accent", 0xffffff), "creative.accent: not a string"},
        {GoodFillWith("/creative/video_url", kRemoved), "creative.video_url: missing"},
        {GoodFillWith("/creative/video_url", "file:///etc/passwd"), "creative.video_url: not an http(s) URL"},
        {GoodFillWith("/creative/video_url", "https://"), "creative.video_url: not an http(s) URL"},
        {GoodFillWith("/creative/video_url", "https://a b/c"), "creative.video_url: not an http(s) URL"},
        {GoodFillWith("/creative/video_url", "https://h/" + std::string(4100, 'v')),
         "creative.video_url: longer"},
        {GoodFillWith("/creative/seconds", -1), "creative.seconds: not a number from 0 to 120"},
        {GoodFillWith("/creative/seconds", 121), "creative.seconds: not a number from 0 to 120"},
        {GoodFillWith("/creative/seconds", "6"), "creative.seconds: not a number from 0 to 120"},
        {GoodFillWith("/reward", 10), "reward: not an object"},
        {GoodFillWith("/reward/type", kRemoved), "reward.type: missing"},
        {GoodFillWith("/reward/amount", -1), "reward.amount: not a number from 0 up"},
        {Replaced(kGoodFill, R"("amount":10)", R"("amount":1e309)"), "load answer:"},  // past double
        {GoodFillWith("/paid/currency", "usd"), "paid.currency: not three capital letters"},
        {GoodFillWith("/paid/currency", "DOLLAR"), "paid.currency: longer than 3 bytes"},
        {GoodFillWith("/paid/micros", -5), "paid.micros: not a whole number from 0 up"},
        {GoodFillWith("/paid/micros", 1.5), "paid.micros: not a whole number from 0 up"},
        {GoodFillWith("/paid/micros", 18446744073709551615ull), "paid.micros: not a whole number from 0 up"},
        {GoodFillWith("/paid/micros", kRemoved), "paid.micros: missing"},
        {GoodFillWith("/expires_in", 0), "expires_in: not a number from 1 to 172800"},
        {GoodFillWith("/expires_in", 172801), "expires_in: not a number from 1 to 172800"},
        {GoodFillWith("/show_error", std::string(201, 's')), "show_error: longer than 200 bytes"},
        {GoodFillWith("/reward_after_close", 1), "reward_after_close: not true or false"},
    };
    for (const auto& c : cases) {
        const AdLoadAnswer answer = DevAdNetwork::ParseLoadAnswer(c.body);
        EXPECT_EQ(answer.result, AdLoadAnswer::Result::Error) << c.message;
        // A substring is enough, so the rest of the wording may change, but the field and the
        // reason must stay. A mismatch prints the message actually given.
        EXPECT_NE(answer.message.find(c.message), std::string::npos) << answer.message;
    }
    // A card may go without a URL, and a video's URL may be plain http.
    for (const auto& body :
         {GoodFillWith("/creative/kind", "card"), GoodFillWith("/creative/video_url", "")}) {
        // The body itself tells which result to expect: a card is still a fill, while a video
        // whose URL is empty is an error.
        const bool card = body.find(R"("kind":"card")") != std::string::npos;
        EXPECT_EQ(DevAdNetwork::ParseLoadAnswer(body).result,
                  card ? AdLoadAnswer::Result::Fill : AdLoadAnswer::Result::Error)
            << body;
    }
    EXPECT_EQ(DevAdNetwork::ParseLoadAnswer(GoodFillWith("/creative/video_url", "http://h/v.mp4")).result,
              AdLoadAnswer::Result::Fill);
}

// Runs the client against one backend process shared by the suite, with a new client for each
// test. Load sends a query and waits through PollUntil, which keeps polling the HTTP client until
// the callback has set its result. Tests that need several requests at once, or a cancel in
// between, call the client directly and do their own polling. Since the backend lives on between
// tests, its records also hold the requests of earlier ones.
class DevAdNetworkTest : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        backend = new BackendProcess([] {
            BackendProcess::Options options;
            // The "*" rule removes the delay for units without a rule of their own. "none" and
            // "err" force those two answers, and "slow" holds its answer back for 3000 ms, long
            // enough for a test to cancel the load while it is in flight.
            options.extraArgs = {"--ad-unit", "*=latency_ms:0",
                                 "--ad-unit", "/1,2/none=mode:no_fill,latency_ms:0",
                                 "--ad-unit", "/1,2/err=mode:error,message:out of ads,latency_ms:0",
                                 "--ad-unit", "/1,2/slow=latency_ms:3000"};
            return options;
        }());
    }
    static void TearDownTestSuite() {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override {
        EngineTest::SetUp();
        // A failed assertion here keeps the test body from running, but TearDown still runs, with
        // a null network that reset() accepts.
        ASSERT_TRUE(backend->started());
        engine::HttpSettings http;
        // The backend's CA file has to be in place before the first request, or its certificate
        // could not be verified.
        http.caFile = backend->caFile().string();
        engine::Http::Configure(http);
        // The trailing slash is deliberate input: the base URL must work with it as well as
        // without it, as a later test passes it.
        network = std::make_unique<DevAdNetwork>(backend->url() + "/");
    }
    void TearDown() override {
        // The client goes first, while the HTTP settings it was using still hold. The defaults are
        // then restored so that the CA file does not carry over into other tests.
        network.reset();
        engine::Http::Configure(engine::HttpSettings{});
        EngineTest::TearDown();
    }

    // Polls the HTTP client until `done` holds or ten seconds pass.
    template <class Pred>
    static bool PollUntil(Pred done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // The tests rely on Poll to bring the callbacks in, so a loop that only slept would
            // wait in vain.
            engine::Http::Poll(5);
        }
        return true;
    }

    // Returns an empty optional after a timeout, having already recorded a failure, so callers
    // assert on the result before they read from it.
    std::optional<AdLoadAnswer> Load(engine::AdFormat format, const std::string& unit) {
        std::optional<AdLoadAnswer> answer;
        engine::AdLoadQuery query;
        query.format = format;
        query.unitId = unit;
        query.size = {540, 50};
        // Initialize is not called before this, so the client has to accept loads straight away.
        network->Load(query, [&](const AdLoadAnswer& a) { answer = a; });
        // The callback must come later, from polling, so that a caller can finish its own
        // bookkeeping after Load returns.
        EXPECT_FALSE(answer) << "answered inside Load";
        if (!PollUntil([&] { return answer.has_value(); })) ADD_FAILURE() << "no answer for " << unit;
        return answer;
    }

    static BackendProcess* backend;
    std::unique_ptr<DevAdNetwork> network;
};

BackendProcess* DevAdNetworkTest::backend = nullptr;

TEST_F(DevAdNetworkTest, InitializesAgainstTheBackendAndFailsWithoutOne) {
    // Empty until the callback runs, which tells "not answered yet" apart from "answered with
    // false".
    std::optional<std::pair<bool, std::string>> ready;
    network->Initialize([&](bool ok, const std::string& message) { ready = {ok, message}; });
    ASSERT_TRUE(PollUntil([&] { return ready.has_value(); }));
    EXPECT_TRUE(ready->first) << ready->second;

    // A port nothing listens on: the backend's own probe port is plain HTTP, so take a closed one.
    DevAdNetwork nowhere("https://127.0.0.1:1");
    // Without this the first answer would still be there, and the wait below would end before the
    // second client had answered.
    ready.reset();
    nowhere.Initialize([&](bool ok, const std::string& message) { ready = {ok, message}; });
    ASSERT_TRUE(PollUntil([&] { return ready.has_value(); }));
    EXPECT_FALSE(ready->first);
    EXPECT_FALSE(ready->second.empty());
}

TEST_F(DevAdNetworkTest, LoadsAFillANoFillAndTheUnitsError) {
    const auto fill = Load(engine::AdFormat::Rewarded, "/6499,7311/tg_rewarded");
    ASSERT_TRUE(fill);
    ASSERT_EQ(fill->result, AdLoadAnswer::Result::Fill) << fill->message;
    // Only the prefix, which names the format, is fixed here; the rest of the id is the backend's
    // to choose.
    EXPECT_TRUE(fill->adId.starts_with("dev-rewarded-")) << fill->adId;
    EXPECT_EQ(fill->creative.kind, AdCreative::Kind::Video);
    EXPECT_EQ(fill->creative.videoUrl, backend->url() + "/media/test_video.mp4");
    EXPECT_EQ(fill->reward.type, "coins");
    EXPECT_EQ(fill->reward.amount, 10);
    EXPECT_EQ(fill->paid.currencyCode, "USD");
    EXPECT_GT(fill->paid.valueMicros, 0);

    const auto banner = Load(engine::AdFormat::Banner, "/6499,7311/tg_banner");
    ASSERT_TRUE(banner);
    ASSERT_EQ(banner->result, AdLoadAnswer::Result::Fill) << banner->message;
    EXPECT_EQ(banner->creative.kind, AdCreative::Kind::Card);
    EXPECT_EQ(banner->creative.headline, "Test banner · Tumbleguard");

    const auto none = Load(engine::AdFormat::Interstitial, "/1,2/none");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->result, AdLoadAnswer::Result::NoFill) << none->message;

    const auto error = Load(engine::AdFormat::AppOpen, "/1,2/err");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->result, AdLoadAnswer::Result::Error);
    // The text comes from the "err" rule in the suite's options and must arrive unchanged, spaces
    // included.
    EXPECT_EQ(error->message, "out of ads");

    // Refused by the network: the HTTP error with the network's reason.
    const auto refused = Load(engine::AdFormat::Interstitial, "tg_interstitial");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, AdLoadAnswer::Result::Error);
    EXPECT_TRUE(refused->message.starts_with("HTTP 400")) << refused->message;
    // The unit lacks the "/digits,digits/" part, and the backend's reason has to be in the message
    // along with the status, so that a mistyped unit can be found from it.
    EXPECT_NE(refused->message.find("unit: not /digits,digits/name"), std::string::npos) << refused->message;

    // Nobody there: the network error.
    network = std::make_unique<DevAdNetwork>("https://127.0.0.1:1");
    const auto unreachable = Load(engine::AdFormat::Interstitial, "/1,2/x");
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(unreachable->result, AdLoadAnswer::Result::Error);
    EXPECT_FALSE(unreachable->message.empty());
}

TEST_F(DevAdNetworkTest, CancelledAndDestroyedLoadsNeverAnswer) {
    int answers = 0;
    engine::AdLoadQuery query;
    query.format = engine::AdFormat::Interstitial;
    query.unitId = "/1,2/slow";
    network->Load(query, [&](const AdLoadAnswer&) { ++answers; });
    network->Initialize([&](bool, const std::string&) { ++answers; });
    // One call must drop both kinds of pending request, the load and the Initialize.
    network->CancelAll();
    // Checked without a poll in between, so cancelling has to take effect at once.
    EXPECT_EQ(engine::Http::InFlight(), 0u);

    network->Load(query, [&](const AdLoadAnswer&) { ++answers; });
    network.reset();  // with a load in flight
    EXPECT_EQ(engine::Http::InFlight(), 0u);
    // Twenty polls give a stray callback its chance to arrive. They may well end before the slow
    // unit's 3000 ms, so the check on InFlight above is what shows that the load is really gone.
    for (int i = 0; i < 20; ++i) engine::Http::Poll(5);
    EXPECT_EQ(answers, 0);

    // A callback may cancel what else is pending: the other load never answers.
    network = std::make_unique<DevAdNetwork>(backend->url());
    // "quick" has no rule of its own and falls under "*" with no delay, so it answers well before
    // "slow" does.
    query.unitId = "/1,2/quick";
    network->Load(query, [&](const AdLoadAnswer&) {
        ++answers;
        // This runs while the client is delivering an answer, so the client has to allow its
        // pending loads to be cleared from inside a callback.
        network->CancelAll();
    });
    engine::AdLoadQuery slow = query;
    slow.unitId = "/1,2/slow";
    // The step of 100 tells the two loads apart: 1 means only the quick one answered, and 101
    // would mean both did.
    network->Load(slow, [&](const AdLoadAnswer&) { answers += 100; });
    ASSERT_TRUE(PollUntil([&] { return answers > 0; }));
    // The slow request itself must be gone, not merely its callback.
    EXPECT_EQ(engine::Http::InFlight(), 0u);
    EXPECT_EQ(answers, 1);
}

TEST_F(DevAdNetworkTest, ReportedEventsReachTheBackendsRecords) {
    const auto fill = Load(engine::AdFormat::Interstitial, "/6499,7311/tg_interstitial");
    ASSERT_TRUE(fill);
    ASSERT_EQ(fill->result, AdLoadAnswer::Result::Fill) << fill->message;
    using Kind = engine::AdReportKind;
    const Kind kinds[] = {Kind::Impression, Kind::Paid, Kind::Click, Kind::Close};
    for (const Kind kind : kinds) network->Report(fill->adId, "/6499,7311/tg_interstitial", kind);
    // Unlike loads, which end with the client, reports have to outlive it: a close reported just
    // before shutdown still gets out.
    network.reset();  // fire and forget: the reports go on without the network
    // Zero in flight means that the reports are finished, so the records fetched next can hold all
    // four.
    ASSERT_TRUE(PollUntil([] { return engine::Http::InFlight() == 0; }));

    std::vector<std::string> recorded;
    const auto records = backend->AdRequests();
    for (const auto& request : records.at("ads")) {
        // The records also cover load requests and other tests' ads, so they are narrowed to this
        // ad's events. value() supplies an empty string where a query has no "ad", while at()
        // would throw.
        if (request.at("path") != "/ads/event" || request.at("query").value("ad", "") != fill->adId) continue;
        EXPECT_EQ(request.at("answer"), "recorded");
        EXPECT_EQ(request.at("query").at("unit"), "/6499,7311/tg_interstitial");
        recorded.push_back(request.at("query").at("kind"));
    }
    // The four reports are in flight together and may be recorded in any order, so they are sorted
    // before the comparison.
    std::sort(recorded.begin(), recorded.end());
    // Comparing the whole list also catches a report that was recorded twice or went missing.
    EXPECT_EQ(recorded, (std::vector<std::string>{"click", "close", "impression", "paid"}));
}
