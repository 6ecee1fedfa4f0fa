/*
 * Checks when video ad tracking beacons are sent, by counting real requests at a local HTTP
 * server. The fixture gives each event its own path, a test drives VastBeacons through Started,
 * Progress and Completed, and Settled then waits for the answers and hands over the counts. Counts
 * are compared as whole maps, so a beacon too many fails a test just as a missing one does.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "net/LocalHttpServer.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "services/ads/VastBeacons.h"

using engine::test::LocalHttpServer;
using Nembra::OrvDigital::VastBeacons;
using Nembra::OrvDigital::VastTracking;

namespace {

class VastBeaconsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        server.Routes().Get("/t/(\\w+)", [this](const httplib::Request& req, httplib::Response&) {
            // The handler runs on the server's side while the test thread reads hits, so both take
            // the mutex.
            const std::lock_guard<std::mutex> lock(mutex);
            // Counted under the word after /t/, so "/t/start" adds one to "start".
            ++hits[req.matches[1]];
        });
        // Answers with an error and counts nothing, so a failed beacon leaves no trace in hits.
        server.Routes().Get("/gone",
                            [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        // Started last, with its routes in place, and before Tracking() asks for URLs.
        server.Start();
    }

    VastTracking Tracking() const {
        VastTracking t;
        // Two addresses for one event, to show that the whole list is sent and not just its first
        // entry.
        t.impression = {server.Url("/t/impression"), server.Url("/t/impression2")};
        t.start = {server.Url("/t/start")};
        t.firstQuartile = {server.Url("/t/firstQuartile")};
        t.midpoint = {server.Url("/t/midpoint")};
        t.thirdQuartile = {server.Url("/t/thirdQuartile")};
        t.complete = {server.Url("/t/complete")};
        return t;
    }

    // Steps frames until every beacon has its answer (five real seconds at most); the hits then.
    std::map<std::string, int> Settled() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (engine::Http::InFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
            // Answers are taken in as frames run, so waiting without them would not bring InFlight
            // down; the short sleep leaves the server time to reply.
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Tells a timeout apart from a wrong count, since the loop also ends at the deadline.
        EXPECT_EQ(engine::Http::InFlight(), 0u);
        const std::lock_guard<std::mutex> lock(mutex);
        // Hands over the counts and leaves the map empty, so the next table row starts from zero.
        return std::exchange(hits, {});
    }

    LocalHttpServer server;
    std::mutex mutex;
    std::map<std::string, int> hits;
};

TEST_F(VastBeaconsTest, EachEventFiresOnceHoweverOftenItIsReached) {
    VastBeacons beacons(Tracking());
    beacons.Started();
    beacons.Started();
    // 31 calls, and 0.5 is exact in binary, so the last is at 15.0 itself. The quarter at 3.75 is
    // first passed at 4.0, the half is met at 7.5, and three quarters, 11.25, is passed at 11.5;
    // every later call must send nothing more.
    for (double s = 0.0; s <= 15.0; s += 0.5) beacons.Progress(s, 15.0);
    beacons.Progress(15.0, 15.0);
    beacons.Completed();
    beacons.Completed();
    const std::map<std::string, int> expected = {
        {"impression", 1}, {"impression2", 1},   {"start", 1},   {"firstQuartile", 1},
        {"midpoint", 1},   {"thirdQuartile", 1}, {"complete", 1}};
    EXPECT_EQ(Settled(), expected);
}

struct ProgressCase {
    const char* name;
    std::vector<std::pair<double, double>> calls;  // seconds, length
    // The full expected counts; an event missing here must not have been sent.
    std::map<std::string, int> hits;
};

TEST_F(VastBeaconsTest, QuartilesFireAsTheirShareOfTheLengthIsPassed) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The share is inclusive: 2.5 of 10 seconds sends the first quartile, 2.49 does not. The
    // length has to be checked before it is used, because 5.0 is past a quarter of 0 and of -10
    // and would otherwise send all three.
    const std::vector<ProgressCase> cases = {
        {"just before a quarter", {{2.49, 10.0}}, {}},
        {"a quarter", {{2.5, 10.0}}, {{"firstQuartile", 1}}},
        {"half", {{5.0, 10.0}}, {{"firstQuartile", 1}, {"midpoint", 1}}},
        {"a jump past three quarters sends all three",
         {{8.0, 10.0}},
         {{"firstQuartile", 1}, {"midpoint", 1}, {"thirdQuartile", 1}}},
        {"the same quarter again", {{3.0, 10.0}, {3.0, 10.0}, {4.0, 10.0}}, {{"firstQuartile", 1}}},
        {"length zero", {{5.0, 0.0}}, {}},
        {"negative length", {{5.0, -10.0}}, {}},
        {"length unknown", {{5.0, nan}}, {}},
        {"length infinite", {{5.0, inf}}, {}},
        {"position unknown", {{nan, 10.0}}, {}},
        {"the end alone is not complete",
         {{10.0, 10.0}},
         {{"firstQuartile", 1}, {"midpoint", 1}, {"thirdQuartile", 1}}},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, because sent events are remembered per object and would stay
        // silent in the next row.
        VastBeacons beacons(Tracking());
        for (const auto& [seconds, length] : c.calls) beacons.Progress(seconds, length);
        EXPECT_EQ(Settled(), c.hits);
    }
}

TEST_F(VastBeaconsTest, CompletedSendsOnlyComplete) {
    VastBeacons beacons(Tracking());
    // Neither Started nor Progress came first, and the events skipped are not made up for.
    beacons.Completed();
    EXPECT_EQ(Settled(), (std::map<std::string, int>{{"complete", 1}}));
}

TEST_F(VastBeaconsTest, AFailedBeaconIsOnlyLogged) {
    engine::LogCapture log;
    VastTracking t;
    // The failing address comes first, so the hit on the second shows that one failure does not
    // stop the rest of the list.
    t.start = {server.Url("/gone"), server.Url("/t/start")};
    {
        VastBeacons beacons(t);
        beacons.Started();
    }  // the beacons may go before the answers come
    // Settled must come before the log checks: the failure is known only once the answer is in.
    EXPECT_EQ(Settled(), (std::map<std::string, int>{{"start", 1}}));
    EXPECT_EQ(log.Count("start beacon failed"), 1u);
    EXPECT_TRUE(log.Contains(server.Url("/gone")));
}

}  // namespace
