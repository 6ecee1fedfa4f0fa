// The development ad network of the backend: per-unit modes, fill rates and latency, the test
// creatives, the admin request, the start options and the records of what clients asked.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "backend/BackendClient.h"
#include "dev_backend/AdNetworkConfig.h"
#include "dev_backend/BackendLogFile.h"
#include "support/ScopedTempDir.h"

using engine::test::BackendOptions;
using engine::test::BackendProcess;
using engine::test::ClientFor;
using engine::test::ScopedTempDir;
using nlohmann::json;

namespace {

// The given args replace whatever extraArgs BackendOptions had set, so a test must pass every
// extra option it wants. With http left true the backend speaks plain HTTP; the first test passes
// false because it checks for an https address.
BackendProcess::Options WithArgs(std::vector<std::string> args, bool http = true) {
    auto options = BackendOptions(http);
    options.extraArgs = std::move(args);
    return options;
}

// Percent-encodes everything but letters, digits and - _ . ~, so a unit id survives as one query
// value: "/1,2/a" becomes "%2F1%2C2%2Fa". Bytes are taken one by one, which makes a UTF-8 letter
// two or more escapes.
std::string Encoded(const std::string& text) {
    std::string out;
    // The unsigned type matters twice: std::isalnum is undefined for negative values, and a
    // sign-extended byte would print as more than two hex digits below.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for '%', two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Only the unit is encoded; the format goes in as it is and so must hold no reserved characters.
// The size is 0 by 0, which the backend accepts, and the records test expects these same values
// back as strings.
std::string LoadPath(const std::string& format, const std::string& unit) {
    return "/ads/load?format=" + format + "&unit=" + Encoded(unit) + "&width=0&height=0&orientation=portrait";
}

// Gives JSON null when no response came and a discarded value when the body is not JSON, since
// parsing runs with exceptions off. Neither is an object, so a caller can test is_object() first;
// calling at() on either throws and fails the test.
json LoadJson(httplib::Client& client, const std::string& format, const std::string& unit,
              int* status = nullptr) {
    auto res = client.Get(LoadPath(format, unit));
    if (!res) return nullptr;
    // Without a response the caller's variable keeps its old value, hence the 0 the first test
    // starts it with.
    if (status) *status = res->status;
    return json::parse(res->body, nullptr, false);
}

// Sends the fields as a form to the admin address, which is probeUrl() less its last character, as
// the client wants scheme, host and port without a path. The Result is false when no response
// came; callers that go straight to its status rely on there being one.
httplib::Result PostAdmin(const BackendProcess& backend, const httplib::Params& fields) {
    httplib::Client client(backend.probeUrl().substr(0, backend.probeUrl().size() - 1));
    client.set_read_timeout(5);
    return client.Post("/admin/ads", fields);
}

// Answers null for a missing response or any status but 200. A 200 whose body is not JSON throws
// here, unlike in LoadJson, and so fails the calling test.
json GetAdmin(const BackendProcess& backend) {
    httplib::Client client(backend.probeUrl().substr(0, backend.probeUrl().size() - 1));
    auto res = client.Get("/admin/ads");
    return res && res->status == 200 ? json::parse(res->body) : json(nullptr);
}

// Lines come without their line ends. A file that cannot be opened gives an empty list, so a
// missing log shows up as a failed comparison and not as a crash.
std::vector<std::string> FileLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Runs one table of loads against one backend: the unit picks the mode, the format picks the
// default creative. Modes that go wrong later, show_fail and late_reward, still answer "fill" and
// tell the client through show_error and reward_after_close.
TEST(BackendAdNetwork, EachModeAnswersItsKindOfLoad) {
    // Every entry sets latency_ms:0 for itself, because a unit with its own entry takes nothing
    // from "*". Without it the loads would wait out the default latency.
    BackendProcess backend(WithArgs(
        {"--ad-unit", "*=latency_ms:0", "--ad-unit", "/1,2/ok=latency_ms:0", "--ad-unit",
         "/1,2/none=mode:no_fill,latency_ms:0", "--ad-unit",
         "/1,2/err=mode:error,message:out of ads,latency_ms:0", "--ad-unit",
         "/1,2/err_plain=mode:error,latency_ms:0", "--ad-unit",
         "/1,2/show=mode:show_fail,message:cannot show,latency_ms:0", "--ad-unit",
         "/1,2/late=mode:late_reward,latency_ms:0", "--ad-unit", "/1,2/card=creative:card,latency_ms:0"},
        false));
    ASSERT_TRUE(backend.started());
    auto client = ClientFor(backend);
    const struct {
        const char* unit;
        const char* format;
        const char* result;
        const char* kind;  // the fill's creative
        const char* showError;
        bool rewardAfterClose;
        const char* message;  // of an error
    } cases[] = {
        {"/1,2/ok", "banner", "fill", "card", "", false, ""},
        {"/1,2/ok", "interstitial", "fill", "card", "", false, ""},
        {"/1,2/ok", "rewarded", "fill", "video", "", false, ""},
        {"/1,2/ok", "app_open", "fill", "card", "", false, ""},
        {"/1,2/unlisted", "interstitial", "fill", "card", "", false, ""},  // the "*" entry
        {"/1,2/none", "interstitial", "no_fill", "", "", false, ""},
        {"/1,2/err", "rewarded", "error", "", "", false, "out of ads"},
        {"/1,2/err_plain", "banner", "error", "", "", false, "test load error of the development network"},
        {"/1,2/show", "interstitial", "fill", "card", "cannot show", false, ""},
        {"/1,2/late", "rewarded", "fill", "video", "", true, ""},
        {"/1,2/card", "rewarded", "fill", "card", "", false, ""},
    };
    // Collects the ids of all fills so that insert() can show a repeat, across formats and units
    // alike.
    std::set<std::string> adIds;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.format);
        int status = 0;
        const json answer = LoadJson(*client, c.format, c.unit, &status);
        // Stops here on a null or unparsable answer, before at() would throw.
        ASSERT_TRUE(answer.is_object());
        EXPECT_EQ(status, 200);
        EXPECT_EQ(answer.at("result"), c.result);
        if (std::string(c.result) == "error") {
            EXPECT_EQ(answer.at("message"), c.message);
        }
        // no_fill and error answers carry no creative, so the checks below are for fills alone.
        if (std::string(c.result) != "fill") continue;

        const std::string format = c.format;
        const std::string adId = answer.at("ad_id");
        EXPECT_TRUE(adId.starts_with("dev-" + format + "-")) << adId;
        EXPECT_TRUE(adIds.insert(adId).second) << "repeated " << adId;
        const json& creative = answer.at("creative");
        EXPECT_EQ(creative.at("kind"), c.kind);
        EXPECT_EQ(creative.at("headline"),
                  format == "banner" ? "Test banner · Tumbleguard" : "Tumbleguard test ad");
        const std::string body = creative.at("body");
        // The body spells the format with a hyphen, "app-open", while the ad id keeps the
        // underscore, as in "dev-app_open-1".
        EXPECT_NE(body.find(format == "app_open" ? "app-open" : format), std::string::npos) << body;
        EXPECT_NE(body.find(c.unit), std::string::npos) << body;
        for (const char* colour : {"background", "accent"}) {
            const std::string text = creative.at(colour);
            // A colour is '#' and six lowercase hex digits, seven characters in all; the next
            // check refuses uppercase digits and names.
            EXPECT_EQ(text.size(), 7u) << text;
            EXPECT_EQ(text.find_first_not_of("#0123456789abcdef"), std::string::npos) << text;
        }
        if (std::string(c.kind) == "video") {
            // The address is absolute and built on the backend's own, so a client can fetch the
            // video without knowing where the creative came from.
            EXPECT_EQ(creative.at("video_url"), backend.url() + "/media/test_video.mp4");
            EXPECT_TRUE(backend.url().starts_with("https://"));
            EXPECT_EQ(creative.at("seconds"), 0);
        } else {
            EXPECT_FALSE(creative.contains("video_url"));
            // A rewarded card carries 10 seconds, other cards 0. A video has 0 even when rewarded,
            // as the branch above checks.
            EXPECT_EQ(creative.at("seconds"), format == "rewarded" ? 10 : 0);
        }
        if (format == "rewarded") {
            // The nested braces make a JSON object, not an array, because each inner list is a
            // pair that starts with a string.
            EXPECT_EQ(answer.at("reward"), json({{"type", "coins"}, {"amount", 10}}));
        } else {
            EXPECT_FALSE(answer.contains("reward"));
        }
        EXPECT_EQ(answer.at("paid").at("currency"), "USD");
        EXPECT_GT(answer.at("paid").at("micros").get<long long>(), 0);
        EXPECT_EQ(answer.at("expires_in"), 3600);
        EXPECT_EQ(answer.at("show_error"), c.showError);
        EXPECT_EQ(answer.at("reward_after_close"), c.rewardAfterClose);
    }
    // The formats look different from each other: a colour of their own each.
    std::set<std::string> backgrounds;
    // One unit serves all four formats, so a difference in background can come from the format
    // only. Two formats sharing a colour would leave fewer than four in the set.
    for (const char* format : {"banner", "interstitial", "rewarded", "app_open"})
        backgrounds.insert(LoadJson(*client, format, "/1,2/card").at("creative").at("background"));
    EXPECT_EQ(backgrounds.size(), 4u);
}

// Compares two fresh backends started with the same seed. The pattern of fills is kept as text,
// such as "F-FF-", so a mismatch can be read straight from the failure.
TEST(BackendAdNetwork, FillRatesDrawFromTheSeededGenerator) {
    // Starts a backend of its own per call, so the generator begins again from the seed and no
    // draws carry over from the run before.
    const auto draws = [](const std::string& seed) {
        BackendProcess backend(
            WithArgs({"--ads-seed", seed, "--ad-unit", "*=latency_ms:0,fill:0.5", "--ad-unit",
                      "/1,2/never=fill:0,latency_ms:0", "--ad-unit", "/1,2/always=fill:1,latency_ms:0"}));
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used
        // in a lambda that returns a string.
        EXPECT_TRUE(backend.started());
        auto client = ClientFor(backend);
        std::string half;
        for (int i = 0; i < 40; ++i) {
            // The three loads go in the same order in both runs. Adding or moving one in a single
            // run could shift the generator and change the pattern. These two units also pin the
            // ends of the range: 0 does not fill once in 40 loads, 1 fills each time.
            EXPECT_EQ(LoadJson(*client, "banner", "/1,2/never").at("result"), "no_fill");
            EXPECT_EQ(LoadJson(*client, "banner", "/1,2/always").at("result"), "fill");
            // "/1,2/half" has no entry, so it takes the rate of 0.5 from "*".
            half += LoadJson(*client, "banner", "/1,2/half").at("result") == "fill" ? 'F' : '-';
        }
        return half;
    };
    const std::string first = draws("7");
    EXPECT_EQ(draws("7"), first);  // the same seed, the same fills
    // Both outcomes have to occur in the 40 loads. A rate that was ignored would also repeat
    // exactly from run to run, but with one letter throughout.
    EXPECT_NE(first.find('F'), std::string::npos) << first;
    EXPECT_NE(first.find('-'), std::string::npos) << first;
}

// Each case breaks one parameter and leaves those named before it valid, so the message shows
// which check refused it. Cases built with LoadPath are encoded and the others written raw, which
// covers both ways a unit can arrive.
TEST(BackendAdNetwork, BadRequestsAre400WithTheErrorBody) {
    BackendProcess backend(BackendOptions(true));
    ASSERT_TRUE(backend.started());
    auto client = ClientFor(backend);
    // The limits are met from just outside: a unit name of 65 characters against 64, an ad id of
    // 65 bytes against 64, a width of -1 against 0. "1e3" shows that a height must be plain
    // digits, even where the number would fit.
    const struct {
        std::string path;
        const char* message;
    } cases[] = {
        {LoadPath("banner", "tumbleguard_banner"), "unit: not /digits,digits/name"},
        {LoadPath("banner", "/6499,7311/"), "unit: not /digits,digits/name"},
        {LoadPath("banner", "/6499/tg"), "unit: not /digits,digits/name"},
        {LoadPath("banner", "/64a9,7311/tg"), "unit: not /digits,digits/name"},
        {LoadPath("banner", "/6499,7311/tg/x"), "unit: not /digits,digits/name"},
        {LoadPath("banner", "/6499,7311/tg ad"), "unit: not /digits,digits/name"},
        {LoadPath("banner", "/6499,7311/" + std::string(65, 'a')), "unit: not /digits,digits/name"},
        {LoadPath("video", "/6499,7311/tg"), "format: not banner, interstitial, rewarded or app_open"},
        {"/ads/load?format=banner", "unit: missing"},
        {"/ads/load?format=banner&unit=/1,2/a&unit=/1,2/b", "unit: given more than once"},
        {"/ads/load?format=banner&unit=/1,2/a&width=-1", "width: not a whole number from 0 to 10000"},
        {"/ads/load?format=banner&unit=/1,2/a&height=1e3", "height: not a whole number from 0 to 10000"},
        {"/ads/load?format=banner&unit=/1,2/a&orientation=up", "orientation: not portrait or landscape"},
        {"/ads/event?ad=dev-banner-1&unit=banner&kind=click", "unit: not /digits,digits/name"},
        {"/ads/event?ad=dev-banner-1&unit=/1,2/a&kind=tap",
         "kind: not impression, click, open, close, reward, paid or show_failed"},
        {"/ads/event?ad=&unit=/1,2/a&kind=click", "ad: empty"},
        {"/ads/event?ad=" + std::string(65, 'x') + "&unit=/1,2/a&kind=click", "ad: longer than 64 bytes"},
    };
    for (const auto& c : cases) {
        auto res = client->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 400) << c.path;
        // Compares the whole object, so an extra key in the error body fails too.
        EXPECT_EQ(json::parse(res->body), json({{"result", "error"}, {"message", c.message}})) << c.path;
    }
    // An unknown path below /ads is 404, apart from the 400 of a known path with bad parameters.
    auto unknown = client->Get("/ads/unknown");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // No ad has been filled by this backend, yet the event is accepted: the id is checked for its
    // form and not against the ads given out. Success is 204.
    auto event = client->Get("/ads/event?ad=dev-banner-1&unit=%2F1%2C2%2Fa&kind=show_failed");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->status, 204);
}

// Overlaps a waiting load with a second request, and later with a stop, to show that the wait
// holds up nothing but its own answer.
TEST(BackendAdNetwork, LatencyDelaysTheLoadOnlyAndNeverTheShutdown) {
    // 30000 is the longest latency the settings take, far beyond the 5 s a stop may last, so a
    // stop that waited for the load would be noticed.
    BackendProcess backend(
        WithArgs({"--ad-unit", "/1,2/slow=latency_ms:500", "--ad-unit", "/1,2/stuck=latency_ms:30000"}));
    ASSERT_TRUE(backend.started());
    // Taken before the thread starts, so the measured time contains the whole wait on the backend
    // and cannot come out short of it.
    const auto start = std::chrono::steady_clock::now();
    // std::launch::async is needed: a deferred task would run only inside get(), and the poll
    // below would then report deferred instead of timeout.
    auto slow = std::async(std::launch::async, [&] {
        // A client of its own, so that this load and the request made meanwhile do not queue
        // behind each other on one client.
        auto client = ClientFor(backend);
        auto answer = LoadJson(*client, "interstitial", "/1,2/slow");
        return std::pair{answer, std::chrono::steady_clock::now() - start};
    });
    // Another request meanwhile is answered at once, not after the waiting load.
    auto client = ClientFor(backend);
    auto init = client->Get("/ads/init");
    ASSERT_TRUE(init);
    EXPECT_EQ(json::parse(init->body), json({{"network", "tumbleguard-dev"}, {"ready", true}}));
    // A wait of zero seconds only polls. Timeout means the load is still out, so the init answer
    // came within its 500 ms.
    EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    const auto [answer, elapsed] = slow.get();
    EXPECT_EQ(answer.at("result"), "fill");
    EXPECT_GE(elapsed, std::chrono::milliseconds(500));

    // A load waiting out a long latency is let go at once when the backend stops.
    auto stuck = std::async(std::launch::async, [&] {
        auto other = ClientFor(backend);
        // Longer than the 30 s latency, so it is the stopping backend that ends this request and
        // not the client giving up.
        other->set_read_timeout(40);
        return other->Get(LoadPath("banner", "/1,2/stuck"));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the load is in its wait
    EXPECT_EQ(backend.Stop(), 0);                                 // -1 would be a stop that took over 5 s
    // Waits without looking at the result, because the stop may end the request with or without an
    // answer.
    stuck.wait();
}

// Walks one backend through a series of changes, so the steps build on each other: the table
// listed in the middle is the sum of the three posts before it, and the limit at the end counts
// the units they added.
TEST(BackendAdNetwork, AdminRequestChangesAUnitAndListsTheTable) {
    BackendProcess backend(WithArgs({"--ad-unit", "/1,2/own=fill:0.25"}));
    ASSERT_TRUE(backend.started());
    auto client = ClientFor(backend);

    // Posts just mode and message. The answer shows the entry as merged: fill 0.25 stays from the
    // start argument and latency_ms is the default of 150.
    auto changed =
        PostAdmin(backend, {{"unit", "/1,2/own"}, {"mode", "error"}, {"message", "down for tests"}});
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->status, 200) << changed->body;
    EXPECT_EQ(json::parse(changed->body), json({{"unit", "/1,2/own"},
                                                {"fill", 0.25},
                                                {"latency_ms", 150},
                                                {"mode", "error"},
                                                {"message", "down for tests"}}));
    // The change holds from the next load on, without a restart, and the error is answered
    // whatever the fill rate of 0.25 would have drawn.
    EXPECT_EQ(LoadJson(*client, "banner", "/1,2/own"),
              json({{"result", "error"}, {"message", "down for tests"}}));

    // "*" covers units without an entry of their own only.
    ASSERT_EQ(PostAdmin(backend, {{"unit", "*"}, {"mode", "no_fill"}, {"latency_ms", "0"}})->status, 200);
    EXPECT_EQ(LoadJson(*client, "banner", "/1,2/other").at("result"), "no_fill");
    EXPECT_EQ(LoadJson(*client, "banner", "/1,2/own").at("result"), "error");
    // Naming an unlisted unit adds an entry. It starts from the built-in settings, fill 1.0 and
    // mode ok, and not from "*", which is no_fill by now; the listing below shows both.
    ASSERT_EQ(
        PostAdmin(backend, {{"unit", "/1,2/video"}, {"creative", "video"}, {"latency_ms", "0"}})->status,
        200);

    // The "creative" key is listed for a unit that has one set and left out otherwise, so
    // "/1,2/own" and the default lack it.
    EXPECT_EQ(GetAdmin(backend), json::parse(R"({
        "default": {"fill": 1.0, "latency_ms": 0, "mode": "no_fill", "message": ""},
        "units": {
            "/1,2/own": {"fill": 0.25, "latency_ms": 150, "mode": "error", "message": "down for tests"},
            "/1,2/video": {"fill": 1.0, "latency_ms": 0, "mode": "ok", "message": "", "creative": "video"}}})"));
    // An app_open ad is a card by default, as the first test shows; the unit's own creative wins
    // over that.
    EXPECT_EQ(LoadJson(*client, "app_open", "/1,2/video").at("creative").at("kind"), "video");

    // The upper limits are tried one step beyond: 30001 for latency_ms and 201 bytes of message.
    // "nan" is there because it compares false with both ends of a range and must be refused all
    // the same.
    const struct {
        httplib::Params fields;
        const char* error;
    } bad[] = {
        {{{"mode", "ok"}}, "unit: missing"},
        {{{"unit", "own"}, {"mode", "ok"}}, "unit: not * or /digits,digits/name"},
        {{{"unit", "*"}, {"fill", "1.5"}}, "fill: not a number from 0 to 1"},
        {{{"unit", "*"}, {"fill", "nan"}}, "fill: not a number from 0 to 1"},
        {{{"unit", "*"}, {"latency_ms", "30001"}}, "latency_ms: not a whole number from 0 to 30000"},
        {{{"unit", "*"}, {"mode", "sometimes"}}, "mode: not ok, no_fill, error, show_fail or late_reward"},
        {{{"unit", "*"}, {"creative", "gif"}}, "creative: not card or video"},
        {{{"unit", "*"}, {"message", std::string(201, 'm')}}, "message: longer than 200 bytes"},
        {{{"unit", "*"}, {"colour", "red"}},
         "colour: not a setting (fill, latency_ms, mode, message, creative)"},
    };
    for (const auto& c : bad) {
        auto res = PostAdmin(backend, c.fields);
        ASSERT_TRUE(res) << c.error;
        EXPECT_EQ(res->status, 400) << c.error;
        // Admin errors have the single key "error", unlike the "result" and "message" pair of the
        // /ads paths.
        EXPECT_EQ(json::parse(res->body), json({{"error", c.error}})) << res->body;
    }
    // A refused change changed nothing, not even the fields before the bad one.
    ASSERT_EQ(PostAdmin(backend, {{"unit", "/1,2/own"}, {"mode", "ok"}, {"fill", "2"}})->status, 400);
    EXPECT_EQ(GetAdmin(backend).at("units").at("/1,2/own").at("mode"), "error");

    // "/1,2/own" and "/1,2/video" are listed already, and u2 to u63 add 62 more. A post with
    // nothing but a unit is enough to make an entry.
    for (int i = 2; i < 64; ++i)  // 64 units in all
        ASSERT_EQ(PostAdmin(backend, {{"unit", "/1,2/u" + std::to_string(i)}})->status, 200) << i;
    // The 65th unit is refused, while the change to a listed unit below still goes through, so the
    // limit applies to adding and not to changing.
    auto full = PostAdmin(backend, {{"unit", "/1,2/one_too_many"}});
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 400);
    EXPECT_EQ(json::parse(full->body), json({{"error", "unit: at most 64 units"}}));
    EXPECT_EQ(PostAdmin(backend, {{"unit", "/1,2/own"}, {"fill", "1"}})->status, 200);  // a listed one still
}

// Checks the merge setting by setting. For the interstitial unit the file gives fill 0.5, latency
// 300 and a video, the argument changes the latency to 0, and the other two stay.
TEST(BackendAdNetwork, ConfigFileSetsTheTableAndArgumentsGoOverIt) {
    ScopedTempDir dir("backend_ads_config");
    const auto file = dir.Path() / "ads.json";
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before the backend reads it.
    std::ofstream(file) << R"({"default":{"mode":"no_fill"},
        "units":{"/6499,7311/tg_interstitial":{"fill":0.5,"latency_ms":300,"creative":"video"},
                 "/6499,7311/tg_rewarded":{"mode":"late_reward"}}})";
    BackendProcess backend(
        WithArgs({"--ads-config", file.string(), "--ad-unit", "/6499,7311/tg_interstitial=latency_ms:0",
                  "--ad-unit", "/6499,7311/tg_banner=fill:0"}));
    ASSERT_TRUE(backend.started());
    const json table = GetAdmin(backend);
    EXPECT_EQ(table.at("default").at("mode"), "no_fill");
    EXPECT_EQ(
        table.at("units").at("/6499,7311/tg_interstitial"),
        json({{"fill", 0.5}, {"latency_ms", 0}, {"mode", "ok"}, {"message", ""}, {"creative", "video"}}));
    EXPECT_EQ(table.at("units").at("/6499,7311/tg_rewarded").at("mode"), "late_reward");
    // This unit comes from the argument alone, so arguments can add units to those of the file.
    EXPECT_EQ(table.at("units").at("/6499,7311/tg_banner").at("fill"), 0.0);

    // The listed table is itself a configuration file.
    std::ofstream(file, std::ios::trunc) << table.dump();
    // Starts from the written table with no --ad-unit arguments, so any setting lost in the
    // listing would show as a difference between the two tables.
    BackendProcess again(WithArgs({"--ads-config", file.string()}));
    ASSERT_TRUE(again.started());
    EXPECT_EQ(GetAdmin(again), table);
}

// Every bad option has to end the start with exit code 2 and a single line on stderr that names
// the option, the value or file, and the place of the fault within it.
TEST(BackendAdNetwork, BadStartOptionsAreOneLineAndExit2) {
    ScopedTempDir dir("backend_ads_bad");
    // Writes a file and returns its path, which lets the table below make its files in place; they
    // exist by the time the loop starts a backend.
    const auto write = [&](const std::string& name, const std::string& text) {
        const auto file = dir.Path() / name;
        std::ofstream(file) << text;
        return file.string();
    };
    // The lines are compared as prefixes, so some are cut short, such as the one with 201 letters
    // of message. File errors give the way to the bad value, as in "units./1,2/a.latency_ms".
    const struct {
        std::vector<std::string> args;
        std::string line;  // the start of the one line after "tumbleguard-backend: "
    } cases[] = {
        {{"--ad-unit", "/1,2/a"}, "--ad-unit /1,2/a: not UNIT=key:value,..."},
        {{"--ad-unit", "/1,2/a="}, "--ad-unit /1,2/a=: no key:value after the unit"},
        {{"--ad-unit", "tg=fill:1"}, "--ad-unit tg=fill:1: unit: not * or /digits,digits/name"},
        {{"--ad-unit", "*=fill:2"}, "--ad-unit *=fill:2: fill: not a number from 0 to 1"},
        {{"--ad-unit", "*=fill:-0.1"}, "--ad-unit *=fill:-0.1: fill: not a number from 0 to 1"},
        {{"--ad-unit", "*=fill:inf"}, "--ad-unit *=fill:inf: fill: not a number from 0 to 1"},
        {{"--ad-unit", "*=latency_ms:-1"}, "--ad-unit *=latency_ms:-1: latency_ms: not a whole number"},
        {{"--ad-unit", "*=latency_ms:2.5"}, "--ad-unit *=latency_ms:2.5: latency_ms: not a whole number"},
        {{"--ad-unit", "*=mode:broken"}, "--ad-unit *=mode:broken: mode: not ok, no_fill"},
        {{"--ad-unit", "*=creative:gif"}, "--ad-unit *=creative:gif: creative: not card or video"},
        {{"--ad-unit", "*=fill:1,colour"}, "--ad-unit *=fill:1,colour: 'colour' is not key:value"},
        {{"--ad-unit", "*=size:3"}, "--ad-unit *=size:3: size: not a setting"},
        {{"--ad-unit", "*=message:" + std::string(201, 'm')}, "--ad-unit *=message:mmm"},
        {{"--ads-config", (dir.Path() / "missing.json").string()},
         "--ads-config " + (dir.Path() / "missing.json").string() + ": cannot be read"},
        {{"--ads-config", write("syntax.json", "{\"default\":")},
         "--ads-config " + (dir.Path() / "syntax.json").string() + ": not JSON"},
        {{"--ads-config", write("array.json", "[]")},
         "--ads-config " + (dir.Path() / "array.json").string() + ": not a JSON object"},
        {{"--ads-config", write("key.json", R"({"unit":{}})")},
         "--ads-config " + (dir.Path() / "key.json").string() + ": unit: not default or units"},
        {{"--ads-config", write("fill.json", R"({"default":{"fill":"0.5"}})")},
         "--ads-config " + (dir.Path() / "fill.json").string() + ": default.fill: not a number from 0 to 1"},
        {{"--ads-config", write("latency.json", R"({"units":{"/1,2/a":{"latency_ms":1e9}}})")},
         "--ads-config " + (dir.Path() / "latency.json").string() + ": units./1,2/a.latency_ms: not a whole"},
        {{"--ads-config", write("id.json", R"({"units":{"tg_banner":{}}})")},
         "--ads-config " + (dir.Path() / "id.json").string() +
             ": units.tg_banner: not a /digits,digits/name"},
        {{"--ads-config", write("mode.json", R"({"units":{"/1,2/a":{"mode":3}}})")},
         "--ads-config " + (dir.Path() / "mode.json").string() + ": units./1,2/a.mode: not a string"},
        {{"--ads-config", write("deep.json", std::string(100, '[') + std::string(100, ']'))},
         "--ads-config " + (dir.Path() / "deep.json").string() + ": nested deeper than 32 levels"},
        {{"--ads-seed", "x"}, "Could not convert: --ads-seed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto options = WithArgs(c.args);
        // Without this the error line is not available from Output() below.
        options.captureStderr = true;
        BackendProcess backend(options);
        EXPECT_FALSE(backend.started());
        // After a failed start Stop() still gives the exit code of the process, here the 2 for bad
        // options.
        EXPECT_EQ(backend.Stop(), 2);
        const auto lines = backend.Output();
        // One line exactly, and an ASSERT because the next check reads lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("tumbleguard-backend: " + c.line)) << lines[0];
    }
    // More units than the table holds.
    std::string units;
    // Builds "/1,2/u0" to "/1,2/u64" with empty settings, 65 entries against the limit of 64. The
    // comma goes before every entry but the first, since JSON allows none at the end.
    for (int i = 0; i < 65; ++i)
        units += std::string(i ? "," : "") + "\"/1,2/u" + std::to_string(i) + "\":{}";
    auto options = WithArgs({"--ads-config", write("many.json", "{\"units\":{" + units + "}}")});
    options.captureStderr = true;
    BackendProcess many(options);
    EXPECT_EQ(many.Stop(), 2);
    ASSERT_EQ(many.Output().size(), 1u);
    EXPECT_NE(many.Output()[0].find("unit: at most 64 units"), std::string::npos) << many.Output()[0];
}

// Makes six requests with six different outcomes, then checks them in the same order in the
// records and in the log file. Inserting a request means adding it to both lists.
TEST(BackendAdNetwork, RequestsAreRecordedAndLoggedToTheDataFolderNotTheTerminal) {
    BackendProcess backend(WithArgs({"--ad-unit", "*=latency_ms:0", "--ad-unit", "/1,2/none=mode:no_fill"}));
    ASSERT_TRUE(backend.started());
    auto client = ClientFor(backend);
    ASSERT_TRUE(client->Get("/ads/init"));
    const json fill = LoadJson(*client, "interstitial", "/1,2/x");
    const std::string adId = fill.at("ad_id");
    // Numbering starts at 1 in a fresh backend, which is what lets the log lines below spell the
    // id out.
    EXPECT_EQ(adId, "dev-interstitial-1");
    ASSERT_TRUE(client->Get("/ads/event?ad=" + adId + "&unit=%2F1%2C2%2Fx&kind=impression"));
    EXPECT_EQ(LoadJson(*client, "banner", "/1,2/none").at("result"), "no_fill");
    // The ASSERT asks for a response of any status; this one is refused for its unit.
    ASSERT_TRUE(client->Get(LoadPath("banner", "bad")));
    // Set while the backend runs, and after the first event, so one event is recorded normally and
    // the next one meets the fault.
    ASSERT_TRUE(backend.SetFault("/ads/event", "status=503"));
    ASSERT_TRUE(client->Get("/ads/event?ad=" + adId + "&unit=%2F1%2C2%2Fx&kind=close"));

    const json ads = backend.AdRequests().at("ads");
    // Two inits and events more or less would show here: one init, three loads and two events. The
    // admin call that set the fault is not counted.
    ASSERT_EQ(ads.size(), 6u) << ads.dump();
    EXPECT_EQ(ads[0],
              json({{"path", "/ads/init"}, {"query", json::object()}, {"answer", "ready"}, {"ad_id", ""}}));
    // The query is kept as the client sent it but decoded: the unit has its slashes and comma
    // back, and width and height are strings, not numbers.
    EXPECT_EQ(ads[1], json({{"path", "/ads/load"},
                            {"query",
                             {{"format", "interstitial"},
                              {"unit", "/1,2/x"},
                              {"width", "0"},
                              {"height", "0"},
                              {"orientation", "portrait"}}},
                            {"answer", "fill"},
                            {"ad_id", adId}}));
    EXPECT_EQ(ads[2].at("answer"), "recorded");
    EXPECT_EQ(ads[2].at("query"), json({{"ad", adId}, {"unit", "/1,2/x"}, {"kind", "impression"}}));
    EXPECT_EQ(ads[3].at("answer"), "no_fill");
    EXPECT_EQ(ads[4].at("answer"), "refused");
    EXPECT_EQ(ads[5].at("answer"), "fault");  // a faulted request is recorded all the same
    EXPECT_EQ(ads[5].at("query").at("kind"), "close");

    // The backend is still running, so the lines must have reached the file by now and not wait
    // for the stop. Refusals and faults carry their reason after the answer.
    const auto lines = FileLines(backend.dataDir() / "backend.log");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "ads init -> ready",
                         "ads load format=interstitial unit=/1,2/x -> fill dev-interstitial-1",
                         "ads event kind=impression ad=dev-interstitial-1 unit=/1,2/x -> recorded",
                         "ads load format=banner unit=/1,2/none -> no_fill",
                         "ads load format=banner unit=bad -> refused unit: not /digits,digits/name",
                         "ads event kind=close ad=dev-interstitial-1 unit=/1,2/x -> fault status=503",
                     }));
    // Looks for the same lines in what the process printed, where they must not appear.
    for (const auto& line : backend.Output()) EXPECT_FALSE(line.starts_with("ads ")) << line;
}

// Calls the check directly, without a backend. Each limit is tried on both sides: a name of 64 and
// 65 characters, a network code of 20 and 21 digits. "*" is not a unit id, though arguments and
// admin requests take it in place of one.
TEST(AdNetworkConfig, UnitIdsAreTwoNetworkCodesAndAName) {
    const struct {
        std::string unit;
        bool valid;
    } cases[] = {
        {"/6499,7311/tumbleguard_banner", true},
        {"/1,2/a", true},
        {"/1,2/A-z_0.9", true},
        {"/1,2/" + std::string(64, 'n'), true},
        {"/1,2/" + std::string(65, 'n'), false},
        {"/12345678901234567890,1/a", true},
        {"/123456789012345678901,1/a", false},
        {"", false},
        {"/1,2/", false},
        {"/,2/a", false},
        {"/1,/a", false},
        {"1,2/a", false},
        {"/1,2a", false},
        {"/1;2/a", false},
        {"/1,2/a/b", false},
        {"/1,2/a b", false},
        {"/1,2/ä", false},
        {"/-1,2/a", false},
        {"*", false},
    };
    for (const auto& c : cases) EXPECT_EQ(dev_backend::IsValidAdUnitId(c.unit), c.valid) << c.unit;
}

// ApplyAdUnitArgument returns an empty text on success and the error otherwise. The steps share
// one table, so later checks depend on the arguments applied earlier.
TEST(AdNetworkConfig, ArgumentsMergeIntoAUnitsOwnEntryAndABadOneChangesNothing) {
    dev_backend::AdUnitTable table;
    ASSERT_EQ(dev_backend::ApplyAdUnitArgument(table, "*=latency_ms:0,mode:no_fill"), "");
    ASSERT_EQ(dev_backend::ApplyAdUnitArgument(table, "/1,2/a=fill:0.5"), "");
    ASSERT_EQ(dev_backend::ApplyAdUnitArgument(table, "/1,2/a=mode:error,message:a: b"), "");
    const auto& a = table.units.at("/1,2/a");
    EXPECT_EQ(a.fill, 0.5);  // kept from the first argument
    EXPECT_EQ(a.mode, dev_backend::AdMode::kError);
    EXPECT_EQ(a.message, "a: b");                              // the first ':' splits
    EXPECT_EQ(a.latencyMs, dev_backend::kDefaultAdLatencyMs);  // its own entry, not "*"
    EXPECT_EQ(table.defaults.mode, dev_backend::AdMode::kNoFill);

    // fill:0.1 is valid and stands before the bad mode, so a setting stored as soon as it was read
    // would leave 0.1 here instead of 0.5.
    EXPECT_NE(dev_backend::ApplyAdUnitArgument(table, "/1,2/a=fill:0.1,mode:nonsense"), "");
    EXPECT_EQ(table.units.at("/1,2/a").fill, 0.5);
    // For a unit not listed yet, a bad argument must not leave an entry behind, not even one with
    // default settings.
    EXPECT_NE(dev_backend::ApplyAdUnitArgument(table, "/1,2/b=fill:0.1,latency_ms:x"), "");
    EXPECT_FALSE(table.units.contains("/1,2/b"));
}

TEST(BackendLogFile, AFileGrownPastItsBoundIsKeptAsOldAndANewOneBegun) {
    ScopedTempDir dir("backend_log_file");
    const auto log = dir.Path() / "backend.log";
    // One byte over the bound, the smallest size that makes the log start anew.
    std::ofstream(log, std::ios::binary) << std::string(dev_backend::kMaxBackendLogBytes + 1, 'x');
    {
        // The block ends the object's life, so the file is closed before its size and lines are
        // read.
        dev_backend::BackendLogFile file(dir.Path());
        file.Append("ads init -> ready");
    }
    // The old file keeps its full size, so it was set aside whole and the new line went to the new
    // file alone.
    EXPECT_EQ(std::filesystem::file_size(dir.Path() / "backend.log.old"),
              dev_backend::kMaxBackendLogBytes + 1);
    EXPECT_EQ(FileLines(log), std::vector<std::string>{"ads init -> ready"});

    // A file within its bound is appended to.
    {
        dev_backend::BackendLogFile file(dir.Path());
        file.Append("ads init -> ready");
    }
    // The first line is still there and the second stands on a line of its own, so Append ends
    // each line itself.
    EXPECT_EQ(FileLines(log).size(), 2u);
}
