// The test ads the backend serves: VAST documents naming this backend, their media with byte
// ranges, the records of what the ad client asked for, and a configuration document picked per run.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "backend/BackendClient.h"
#include "support/ScopedTempDir.h"

using engine::test::BackendOptions;
using engine::test::BackendProcess;
using engine::test::ClientFor;
using engine::test::ScopedTempDir;
using nlohmann::json;

namespace {

// 1 MiB. The audio file is held to the same bound as the video.
constexpr std::size_t kMaxVideoBytes = 1 << 20;
// Read timeout for the first fetch of the media, which may have to wait until they are made.
constexpr int kMakingTimeoutSeconds = 60;

// Text of nothing but blanks gives an empty string. That case has to return early, because
// substr() throws when it is given npos as its start.
std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The URL text of every element a player fetches, CDATA or escaped, trimmed as a reader would.
std::vector<std::string> FetchedUrls(const std::string& xml) {
    // Works by text search and not with an XML parser, which is enough for the documents tested
    // here. The result is grouped by tag name, not in document order, and an empty element gives
    // an empty string, which the calling test then reports.
    constexpr std::string_view kCdataOpen = "<![CDATA[", kCdataClose = "]]>";
    std::vector<std::string> urls;
    for (const std::string tag : {"MediaFile", "Impression", "Tracking", "VASTAdTagURI"}) {
        // The opening tag is left without its '>' so that elements with attributes are found as
        // well.
        const std::string open = "<" + tag, close = "</" + tag + ">";
        for (auto at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
            const char next = xml[at + open.size()];
            if (next != ' ' && next != '>') continue;  // <MediaFiles>, <TrackingEvents>
            // Skips the attributes: the text begins after the '>' that ends the opening tag.
            const auto start = xml.find('>', at) + 1;
            std::string text = Trimmed(xml.substr(start, xml.find(close, start) - start));
            // Trimmed a second time after the markers are cut off, since blanks may stand inside
            // the CDATA section as well as around it.
            if (text.starts_with(kCdataOpen) && text.ends_with(kCdataClose))
                text = Trimmed(
                    text.substr(kCdataOpen.size(), text.size() - kCdataOpen.size() - kCdataClose.size()));
            // The search goes on after the '&' just written, so "&amp;amp;" becomes "&amp;" and is
            // not decoded twice.
            for (auto amp = text.find("&amp;"); amp != std::string::npos; amp = text.find("&amp;", amp + 1))
                text.replace(amp, 5, "&");
            urls.push_back(text);
        }
    }
    return urls;
}

// Takes the backend's own address off the front and leaves the path with its query. A URL that
// points anywhere else gives an empty string, which callers treat as a failure.
std::string PathOf(const BackendProcess& backend, const std::string& url) {
    return url.starts_with(backend.url()) ? url.substr(backend.url().size()) : std::string();
}

// Replaces the file's content and closes it before returning, so a backend that reads the file on
// its next request sees the new text in full.
void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// One backend serves all tests of the suite, while each test gets a client of its own. Records
// pile up from test to test, so a test that looks at them must compare with what was there before
// it.
class BackendAdsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // If the start fails the pointer is still set; SetUp() then reports the failure for each
        // test, and the media are not asked for.
        backend = new BackendProcess();
        // The first run of a build makes the shared media: wait for that once, with time to spare.
        if (!backend->started()) return;
        auto client = ClientFor(*backend);
        client->set_read_timeout(kMakingTimeoutSeconds);
        // The answers are dropped here on purpose of waiting alone; MediaAreServedWhole checks
        // them.
        for (const char* path : {"/media/test_video.mp4", "/media/test_audio.mp3"}) client->Get(path);
    }
    static void TearDownTestSuite() {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use the
        // client without checking it.
        ASSERT_TRUE(backend->started());
        client = ClientFor(*backend);
    }

    // Static because SetUpTestSuite() runs before any fixture object exists.
    static BackendProcess* backend;
    std::unique_ptr<httplib::Client> client;
};

BackendProcess* BackendAdsTest::backend = nullptr;

TEST_F(BackendAdsTest, MediaAreServedWhole) {
    // The mark of an MP4 file comes after a four-byte box size, hence offset 4; the ID3 tag opens
    // the MP3 file.
    const struct {
        const char* path;
        const char* type;
        std::size_t magicAt;
        const char* magic;
    } cases[] = {
        {"/media/test_video.mp4", "video/mp4", 4, "ftyp"},
        {"/media/test_audio.mp3", "audio/mpeg", 0, "ID3"},
    };
    for (const auto& c : cases) {
        auto res = client->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        ASSERT_EQ(res->status, 200) << c.path << ": " << res->body;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
        EXPECT_GT(res->body.size(), 1000u) << c.path;
        EXPECT_LE(res->body.size(), kMaxVideoBytes) << c.path;
        EXPECT_EQ(res->body.substr(c.magicAt, std::strlen(c.magic)), c.magic) << c.path;
    }
    // A name that does not exist, an encoded "../" that would lead out of the folder, and the bare
    // folder all get the same 404.
    for (const char* path : {"/media/nothing.mp4", "/media/..%2Fbackend.db", "/media/"}) {
        auto res = client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

// Fetches the whole file first and takes it as the measure for every range, so the test does not
// depend on the size of the video beyond its having more than 1000 bytes.
TEST_F(BackendAdsTest, RangesGiveTheirPartAndRangesPastTheEndAre416) {
    auto whole = client->Get("/media/test_video.mp4");
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->status, 200);
    const std::string& body = whole->body;
    const std::size_t n = body.size();
    const std::string last = std::to_string(n - 1), size = std::to_string(n);
    // The end is exclusive here but inclusive in HTTP: "bytes=100-199" is begin 100 and end 200, a
    // part of 100 bytes. The last valid start is n - 1; a start of n is already past the end.
    const struct {
        std::string range;
        int status;
        std::size_t begin, end;  // the part expected, for 200 and 206
    } cases[] = {
        {"bytes=100-199", 206, 100, 200},
        {"bytes=0-0", 206, 0, 1},
        {"bytes=1000-", 206, 1000, n},
        {"bytes=" + last + "-", 206, n - 1, n},
        {"bytes=-100", 206, n - 100, n},
        {"bytes=-99999999", 206, 0, n},      // a suffix longer than the body is all of it
        {"bytes=0-99999999", 206, 0, n},     // an end past the body is cut to it
        {"bytes=10-20,30-40", 200, 0, n},    // several ranges: the whole body instead
        {"bytes=" + size + "-", 416, 0, 0},  // starts past the end
        {"bytes=99999999-", 416, 0, 0},
        {"bytes=-0", 416, 0, 0},
        {"bytes=200-100", 416, 0, 0},
    };
    for (const auto& c : cases) {
        auto res = client->Get("/media/test_video.mp4", {{"Range", c.range}});
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        if (c.status == 416) {
            // A start that does not parse is refused before the handler sees it, without the size.
            if (c.range != "bytes=200-100") {
                EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */" + size) << c.range;
            }
            continue;
        }
        // For a 200 the part is the whole body, so one comparison covers both statuses.
        EXPECT_EQ(res->body, body.substr(c.begin, c.end - c.begin)) << c.range;
        if (c.status == 206) {
            // The header gives the range really sent: "bytes=-100" is answered with n-100 to n-1,
            // and an end beyond the body is shown as n-1.
            EXPECT_EQ(res->get_header_value("Content-Range"),
                      "bytes " + std::to_string(c.begin) + "-" + std::to_string(c.end - 1) + "/" + size)
                << c.range;
        }
    }
}

// Checks the documents by the pieces of text they must contain. The wrappers point at other
// documents of this backend, and wrapper_loop at itself, so following it does not come to an
// inline ad.
TEST_F(BackendAdsTest, EachTagIsItsKindOfVastNamingThisBackend) {
    const std::string url = backend->url();
    const struct {
        const char* name;
        std::vector<std::string> contains;
    } cases[] = {
        {"regular_1",
         {R"(<VAST version="3.0">)", "<InLine>", R"(type="video/mp4")", R"(width="640")",
          url + "/media/test_video.mp4"}},
        {"regular_2", {R"(<VAST version="2.0">)", R"(type="audio/mpeg")", url + "/media/test_audio.mp3"}},
        {"reward_1", {R"(<VAST version="4.1")", R"(type="video/mp4")", url + "/media/test_video.mp4"}},
        {"wrapper_1", {"<Wrapper>", url + "/vast/regular_1.xml"}},
        {"wrapper_loop", {"<Wrapper>", url + "/vast/wrapper_loop.xml"}},
        {"empty", {R"(<VAST version="3.0">)"}},
        {"broken", {"<VAST"}},
    };
    for (const auto& c : cases) {
        auto res = client->Get(std::string("/vast/") + c.name + ".xml");
        ASSERT_TRUE(res) << c.name;
        ASSERT_EQ(res->status, 200) << c.name;
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/xml") << c.name;
        // The placeholder must be gone from every document; one left in would give the player a
        // URL it cannot fetch.
        EXPECT_EQ(res->body.find("{BACKEND_URL}"), std::string::npos) << c.name;
        // Compares two truths: the closing tag has to be there for every document but "broken",
        // and has to be missing from that one.
        EXPECT_EQ(res->body.find("</VAST>") != std::string::npos, std::string(c.name) != "broken") << c.name;
        for (const auto& text : c.contains)
            EXPECT_NE(res->body.find(text), std::string::npos) << c.name << ": " << text;
        if (std::string(c.name) == "empty") {
            EXPECT_EQ(res->body.find("<Ad"), std::string::npos);
        }
    }
    // Names with an encoded slash or space, an empty name, and another extension on a name that
    // exists are all answered 404.
    for (const char* path : {"/vast/unknown.xml", "/vast/..%2Fgames%2F5.xml", "/vast/regular_1.json",
                             "/vast/regular%201.xml", "/vast/.xml"}) {
        auto res = client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
    }
}

// Plays the part of the player: reads the URLs out of each document, fetches every one, and
// gathers the tracking events they name.
TEST_F(BackendAdsTest, EveryUrlAPlayerFetchesFromTheInlineAdsIsServed) {
    const std::vector<std::string> quartiles = {"start", "firstQuartile", "midpoint", "thirdQuartile",
                                                "complete"};
    for (const char* name : {"regular_1", "regular_2", "reward_1", "wrapper_1"}) {
        auto doc = client->Get(std::string("/vast/") + name + ".xml");
        ASSERT_TRUE(doc);
        const auto urls = FetchedUrls(doc->body);
        std::set<std::string> events;
        for (const auto& url : urls) {
            const auto path = PathOf(*backend, url);
            // Empty means the URL leads to another host or the element had no text; either way
            // there is nothing to fetch here.
            ASSERT_FALSE(path.empty()) << name << ": " << url;
            auto res = client->Get(path);
            ASSERT_TRUE(res) << url;
            // Any success will do, as tracking requests and files need not answer with the same
            // status.
            EXPECT_LT(res->status, 300) << url;
            // The ad name is part of the prefix, so a tracking URL copied from another document
            // does not count. "/vast/track?ad=reward_1&event=midpoint" leaves "midpoint" for
            // reward_1.
            const std::string prefix = "/vast/track?ad=" + std::string(name) + "&event=";
            if (path.starts_with(prefix)) events.insert(path.substr(prefix.size()));
        }
        EXPECT_TRUE(events.contains("impression")) << name;
        // A wrapper needs its impression only; the quartile events are asked of the inline ads.
        if (std::string(name) == "wrapper_1") continue;
        for (const auto& event : quartiles) EXPECT_TRUE(events.contains(event)) << name << ": " << event;
    }
}

TEST_F(BackendAdsTest, TagRequestsAreRecordedWithTheirDecodedQueryAndTrackingWithItsEvent) {
    // The backend is shared, so earlier tests have left records. The counts taken here are where
    // this test's own entries begin.
    const auto before = backend->AdRequests();
    ASSERT_TRUE(before.is_object());
    const std::size_t tagsBefore = before.at("tags").size(), trackingBefore = before.at("tracking").size();

    // One request covers the decoding: escapes are resolved, an empty value is kept as an empty
    // string, and of the two "dup" values the first is recorded.
    ASSERT_TRUE(
        client->Get("/vast/reward_1.xml?ua=Mozilla%2F5.0%20(X11%3B%20Linux)&ip=127.0.0.1&cb=123456"
                    "&aid=0b7c%2Dff&empty=&dup=first&dup=second"));
    ASSERT_TRUE(client->Get("/vast/unknown.xml?cb=9"));  // a 404 is still a request the client made
    ASSERT_TRUE(client->Get("/vast/track?ad=reward_1&event=midpoint"));
    ASSERT_TRUE(client->Get("/vast/track?event=complete"));

    const auto after = backend->AdRequests();
    ASSERT_TRUE(after.is_object());
    const auto& tags = after.at("tags");
    // Two tags and two tracking events, in separate lists; a request for /vast/track is not
    // counted as a tag.
    ASSERT_EQ(tags.size(), tagsBefore + 2);
    EXPECT_EQ(tags[tagsBefore], json({{"name", "reward_1"},
                                      {"query",
                                       {{"ua", "Mozilla/5.0 (X11; Linux)"},
                                        {"ip", "127.0.0.1"},
                                        {"cb", "123456"},
                                        {"aid", "0b7c-ff"},
                                        {"empty", ""},
                                        {"dup", "first"}}}}));
    EXPECT_EQ(tags[tagsBefore + 1], json({{"name", "unknown"}, {"query", {{"cb", "9"}}}}));
    const auto& tracking = after.at("tracking");
    ASSERT_EQ(tracking.size(), trackingBefore + 2);
    EXPECT_EQ(tracking[trackingBefore], json({{"ad", "reward_1"}, {"event", "midpoint"}}));
    // A missing parameter is recorded as an empty string, so both keys are there for a reader of
    // the records.
    EXPECT_EQ(tracking[trackingBefore + 1], json({{"ad", ""}, {"event", "complete"}}));
    // In the log the status follows the path directly, so the query is not part of the logged
    // path.
    EXPECT_TRUE(engine::test::WaitForLogLine(*backend, "path=/vast/reward_1.xml status=200"));
}

TEST(BackendAds, RecordsKeepTheNewestThousandOfEachAndBoundTheirFields) {
    BackendProcess backend(BackendOptions(true));
    ASSERT_TRUE(backend.started());
    // A connection per request: on a kept-alive one each small answer waits out a delayed ACK.
    httplib::Client client(backend.url());
    // Five more than the 1000 kept, enough to see the oldest go.
    constexpr int kRequests = 1005;
    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(client.Get("/vast/regular_1.xml?cb=" + std::to_string(i))) << i;
        ASSERT_TRUE(client.Get("/vast/track?ad=regular_1&event=e" + std::to_string(i))) << i;
    }
    std::string many = "/vast/regular_2.xml?";
    // 100 different names, k1000 to k1099, to go past the number of query fields a record holds.
    for (int i = 0; i < 100; ++i) many += "k" + std::to_string(1000 + i) + "=v&";
    ASSERT_TRUE(client.Get(many));

    const auto records = backend.AdRequests();
    ASSERT_TRUE(records.is_object());
    const auto& tags = records.at("tags");
    ASSERT_EQ(tags.size(), 1000u);
    // The tag list got 1005 numbered requests and the one with many fields, 1006 in all. The first
    // six, cb 0 to 5, are dropped, so the oldest left is 1005 - 999 = 6.
    EXPECT_EQ(tags.front().at("query").at("cb"), std::to_string(kRequests - 999));  // the oldest kept
    EXPECT_EQ(tags[998].at("query").at("cb"), std::to_string(kRequests - 1));
    EXPECT_EQ(tags.back().at("name"), "regular_2");
    // 64 of the 100 fields are kept; the request itself is still recorded.
    EXPECT_EQ(tags.back().at("query").size(), 64u);
    const auto& tracking = records.at("tracking");
    ASSERT_EQ(tracking.size(), 1000u);
    // Tracking got 1005 requests and no extra one, so five are dropped and the oldest left is e5.
    EXPECT_EQ(tracking.front().at("event"), "e" + std::to_string(kRequests - 1000));
    EXPECT_EQ(tracking.back().at("event"), "e" + std::to_string(kRequests - 1));
}

TEST(BackendAds, FaultsApplyToTheAdPathsWhichAreRecordedAllTheSame) {
    // The first '=' parts the path from the fault, so "/vast/regular_2.xml=status=503" means
    // status 503 for that path. "/media" also covers the files below it.
    BackendProcess backend(BackendOptions(
        true, {"/vast/regular_2.xml=status=503", "/media=down", "/vast/track=garbage", "/admin=status=500"}));
    ASSERT_TRUE(backend.started());
    auto client = ClientFor(backend);
    auto faulted = client->Get("/vast/regular_2.xml?cb=1");
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 503);
    // "down" gives no HTTP answer at all, so the result itself is false and there is no status to
    // check.
    EXPECT_FALSE(client->Get("/media/test_video.mp4"));
    auto garbage = client->Get("/vast/track?ad=regular_2&event=start");
    ASSERT_TRUE(garbage);
    // A garbage answer still has status 200; a client can tell it from a good one by the body
    // alone.
    EXPECT_EQ(garbage->status, 200);
    auto healthy = client->Get("/vast/regular_1.xml");  // a sibling path is left alone
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);

    const auto records = backend.AdRequests();  // the admin requests are never faulted
    ASSERT_TRUE(records.is_object());
    // Both tag requests are there in order, the faulted one first. The failed media request has no
    // entry in either list.
    EXPECT_EQ(records.at("tags"), json::parse(R"([{"name":"regular_2","query":{"cb":"1"}},
                                                  {"name":"regular_1","query":{}}])"));
    EXPECT_EQ(records.at("tracking"), json::parse(R"([{"ad":"regular_2","event":"start"}])"));
    // "none" lifts the fault of the same path while the backend runs, and the next request is
    // served.
    ASSERT_TRUE(backend.SetFault("/media", "none"));
    auto media = client->Get("/media/test_audio.mp3");
    ASSERT_TRUE(media);
    EXPECT_EQ(media->status, 200);
}

TEST(BackendAds, GddServesAnotherDocumentAsGameFiveOnly) {
    ScopedTempDir dir("backend_gdd");
    const auto doc = dir.Path() / "admob.json";
    // {BACKEND_URL} is filled in by the backend, while {CB} has to come through untouched, as the
    // check below shows.
    WriteFile(doc, R"({"game":[{"id":5,"flag_admob":1,"flag_ad_volume":1}],
                       "tags_regular":[{"tag":"{BACKEND_URL}/vast/wrapper_1.xml?cb={CB}"}]})");
    auto options = BackendOptions(true);
    options.gdd = doc;
    BackendProcess backend(options);
    ASSERT_TRUE(backend.started());
    auto client = ClientFor(backend);

    auto res = client->Get("/video_games/production/5");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const auto served = json::parse(res->body);
    EXPECT_EQ(served["game"][0]["flag_admob"], 1);
    EXPECT_EQ(served["tags_regular"][0]["tag"], backend.url() + "/vast/wrapper_1.xml?cb={CB}");
    // Read on each request like the shipped documents; a broken one is a 500, not a fall-back.
    WriteFile(doc, R"({"game":[)");
    // The file now breaks off in the middle of an array, and the running backend notices without a
    // restart.
    auto broken = client->Get("/video_games/production/5");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    // Other ids still come from the assets folder.
    auto other = client->Get("/video_games/production/6");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST(BackendAds, GddThatCannotBeReadStopsTheStartNamingTheFile) {
    ScopedTempDir dir("backend_gdd_missing");
    // The second path is the folder itself: it exists but cannot be read as a document, so a check
    // for existence alone would let it pass.
    for (const auto& file : {dir.Path() / "missing.json", dir.Path()}) {
        auto options = BackendOptions(true);
        options.gdd = file;
        options.captureStderr = true;
        BackendProcess backend(options);
        EXPECT_FALSE(backend.started()) << file;
        // The same exit code as for other bad start options.
        EXPECT_EQ(backend.Stop(), 2) << file;
        const auto lines = backend.Output();
        ASSERT_EQ(lines.size(), 1u) << file;
        // The path in the message tells the two cases apart; the reason after the colon is left
        // open.
        EXPECT_NE(lines[0].find("--gdd " + file.string() + ": "), std::string::npos) << lines[0];
    }
}
