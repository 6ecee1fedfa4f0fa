/*
 * Drives VastResolver against a local HTTP server and checks the single answer it gives for a
 * document, whether the ad is inline or behind a chain of wrappers. Resolve takes the first
 * document as text; further levels are downloaded while the test steps engine frames, and the
 * answer reaches a recording callback during such a frame. The tests therefore start a resolution,
 * step frames until the callback has run, and then read what it stored. Others check that nothing
 * arrives after a cancel or an engine reset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "net/LocalHttpServer.h"
#include "platform/net/Http.h"
#include "services/ads/VastResolver.h"

using engine::test::LocalHttpServer;
using Nembra::OrvDigital::VastMediaFormat;
using Nembra::OrvDigital::VastResolution;
using Nembra::OrvDigital::VastResolver;

namespace {

// The name ends up in both tracking URLs, so a merged result shows which levels contributed and in
// what order.
std::string WrapperDoc(const std::string& next, const std::string& name) {
    return "<VAST version=\"3.0\"><Ad><Wrapper><AdSystem>w</AdSystem><VASTAdTagURI><![CDATA[" + next +
           "]]></VASTAdTagURI><Impression>https://t.example/imp/" + name +
           "</Impression><Creatives><Creative><Linear><TrackingEvents><Tracking event=\"complete\">"
           "https://t.example/done/" +
           name + "</Tracking></TrackingEvents></Linear></Creative></Creatives></Wrapper></Ad></VAST>";
}

std::string InLineDoc(const std::string& name) {
    return "<VAST version=\"3.0\"><Ad><InLine><Impression>https://t.example/imp/" + name +
           "</Impression><Creatives><Creative><Linear><TrackingEvents><Tracking event=\"complete\">"
           "https://t.example/done/" +
           name +
           "</Tracking></TrackingEvents><MediaFiles><MediaFile>https://cdn.example/ad.mp4</MediaFile>"
           "</MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>";
}

class VastResolverTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The routes are in place before Start, so no request can meet a half-built server.
        // Handlers ask for server.Url when a request comes in, not here.
        auto& r = server.Routes();
        // /chain/N is a wrapper N levels above the inline ad /chain/0.
        r.Get("/chain/(\\d+)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            // The route pattern lets digits alone through, so stoi has a number to read.
            const int level = std::stoi(req.matches[1]);
            res.set_content(level == 0 ? InLineDoc("inline")
                                       : WrapperDoc(server.Url("/chain/" + std::to_string(level - 1)),
                                                    "chain" + std::to_string(level)),
                            "application/xml");
        });
        r.Get("/loop/(a|b)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            // Each page names the other, so a leads to b and b back to a without end.
            const std::string other = req.matches[1] == "a" ? "b" : "a";
            res.set_content(WrapperDoc(server.Url("/loop/" + other), other), "application/xml");
        });
        // The download succeeds here and the content is at fault, unlike /missing, where the
        // request itself fails.
        r.Get("/html", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html><body>gone</body></html>", "text/html");
        });
        // Answers only once the server is going away (bounded), so a cancel surely comes first.
        r.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!server.Stopping() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content(InLineDoc("held"), "application/xml");
        });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.Start();
    }

    // Steps frames (the engine's HTTP poll among them) until pred or five real seconds.
    static bool StepUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            // The pause gives the server's threads real time to answer; frames alone could spin
            // through without any progress on the network.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Steps until no request is left and a few frames more, for answers that must never come.
    static void Settle() {
        // The result of the wait is ignored, so a request that hangs for five seconds does not
        // fail the test here. The extra frames let an answer already queued be delivered, which
        // makes a later check for no calls meaningful.
        StepUntil([] { return engine::Http::InFlight() == 0; });
        Frames(3);
    }

    // A callback that counts its calls and keeps the last answer.
    VastResolver::Done Recorder() {
        return [this](const VastResolution& r) {
            ++calls;
            got = r;
        };
    }

    LocalHttpServer server;
    // Atomic because httplib runs its handlers on threads of its own while the test thread reads
    // the count.
    std::atomic<int> hits{0};
    int calls = 0;
    // Empty until the first answer, so tests must make sure that calls has risen before they read
    // through it.
    std::optional<VastResolution> got;
};

TEST_F(VastResolverTest, AnInlineDocumentAnswersOnTheNextFrameOnce) {
    VastResolver::Resolve(InLineDoc("direct"), Recorder());
    EXPECT_EQ(calls, 0) << "answered from inside Resolve";
    Frames(1);
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(got->ad.hasMedia());
    EXPECT_EQ(got->ad.media.format, VastMediaFormat::Video);
    EXPECT_EQ(got->wrappers, 0);
    EXPECT_EQ(got->error, "");
    Frames(3);
    EXPECT_EQ(calls, 1);
}

// A callback that resolves again hears that answer on a later frame, not within its own delivery.
TEST_F(VastResolverTest, AResolutionStartedInACallbackAnswersAFrameLater) {
    int inner = 0;
    // The unfinished tag fails at once, without a download, so this answer is due on the first
    // frame and the inner one on the second.
    VastResolver::Resolve("<VAST", [&](const VastResolution& r) {
        EXPECT_FALSE(r.ad.hasMedia());
        EXPECT_NE(r.error.find("well-formed"), std::string::npos) << r.error;
        VastResolver::Resolve(InLineDoc("again"), [&](const VastResolution&) { ++inner; });
    });
    Frames(1);
    EXPECT_EQ(inner, 0);
    Frames(1);
    EXPECT_EQ(inner, 1);
}

struct ChainCase {
    const char* name;
    std::string firstHop;  // the path the given wrapper names
    bool media;
    int wrappers;
    const char* errorHas;
};

TEST_F(VastResolverTest, FollowsWrapperChainsWithinTheirLimits) {
    // The wrapper count is the number of links followed. From /chain/3 these are 3, 2, 1 and 0,
    // which makes four and reaches the ad. From /chain/4 the fourth link ends at /chain/1, still a
    // wrapper, so the limit stops it there. The loop follows a and b, then meets a again and stops
    // at 2. A failed download counts as a followed link.
    const std::vector<ChainCase> cases = {
        {"one wrapper", "/chain/0", true, 1, ""},
        {"four levels", "/chain/3", true, 4, ""},
        {"a fifth level", "/chain/4", false, 4, "deeper than 4"},
        {"a loop", "/loop/a", false, 2, "loop"},
        {"a failed download", "/missing", false, 1, "download failed"},
        {"a level that is no VAST", "/html", false, 1, "VAST"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        got.reset();
        VastResolver::Resolve(WrapperDoc(server.Url(c.firstHop), "given"), Recorder());
        ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
        // Waiting on after the first answer is what lets the next check catch a second one.
        Settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got->ad.hasMedia(), c.media);
        EXPECT_EQ(got->wrappers, c.wrappers);
        EXPECT_NE(got->error.find(c.errorHas), std::string::npos) << got->error;
        if (c.media) {
            EXPECT_EQ(got->ad.media.url, "https://cdn.example/ad.mp4");
            EXPECT_EQ(got->error, "");
        }
    }
}

TEST_F(VastResolverTest, MergesTheTrackingOfEveryLevelOutermostFirst) {
    VastResolver::Resolve(WrapperDoc(server.Url("/chain/1"), "given"), Recorder());
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    ASSERT_TRUE(got->ad.hasMedia()) << got->error;
    // The order follows the chain from the given document inwards: given, then /chain/1, then the
    // inline ad at /chain/0.
    const std::vector<std::string> impressions = {
        "https://t.example/imp/given", "https://t.example/imp/chain1", "https://t.example/imp/inline"};
    EXPECT_EQ(got->ad.tracking.impression, impressions);
    EXPECT_EQ(got->ad.tracking.complete.size(), 3u);
    EXPECT_EQ(got->ad.tracking.complete.back(), "https://t.example/done/inline");
}

TEST_F(VastResolverTest, ACancelledResolutionNeverAnswers) {
    const uint64_t immediate = VastResolver::Resolve(InLineDoc("x"), Recorder());
    const uint64_t downloading = VastResolver::Resolve(WrapperDoc(server.Url("/held"), "given"), Recorder());
    EXPECT_NE(immediate, downloading);
    // No frame has run yet, so this answer is still pending when it is cancelled.
    VastResolver::Cancel(immediate);
    // Waits until the server has the request, so the cancel below hits a download under way and
    // not one still to be sent.
    ASSERT_TRUE(StepUntil([&] { return hits > 0; }));
    VastResolver::Cancel(downloading);
    EXPECT_EQ(engine::Http::InFlight(), 0u) << "the download went on after its cancel";
    Settle();
    EXPECT_EQ(calls, 0);
    VastResolver::Cancel(downloading);  // a second cancel, and one of an unknown id, do nothing
    VastResolver::Cancel(12345678);
}

TEST_F(VastResolverTest, AnEngineResetDropsEveryResolution) {
    VastResolver::Resolve(WrapperDoc(server.Url("/held"), "given"), Recorder());
    ASSERT_TRUE(StepUntil([&] { return hits > 0; }));
    // Started after the wait, so that the reset finds one resolution downloading and one whose
    // answer is due on the next frame.
    VastResolver::Resolve(InLineDoc("x"), Recorder());
    engine::Engine::ResetForTests();
    Settle();
    EXPECT_EQ(calls, 0);
    // And resolving works as before afterwards.
    VastResolver::Resolve(WrapperDoc(server.Url("/chain/0"), "given"), Recorder());
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    EXPECT_TRUE(got->ad.hasMedia());
}

}  // namespace
