// The fault modes tests of the game rely on: each one as the client sees it, set at start or at
// run time, and cleared again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>

#include "backend/BackendClient.h"

using engine::test::BackendOptions;
using engine::test::BackendProcess;
using engine::test::ClientFor;

namespace {

// Uses the steady clock, so an adjustment of the system time during a request cannot distort the
// measured delay. The result keeps fractions of a millisecond.
double MillisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The false argument turns off exceptions: malformed text, and empty text too, comes back as a
// discarded value instead of ending the test with a throw.
bool IsJson(const std::string& text) {
    return !nlohmann::json::parse(text, nullptr, false).is_discarded();
}

}  // namespace

TEST(BackendFault, EachModeAsTheClientSeesItThenCleared) {
    BackendProcess backend;
    ASSERT_TRUE(backend.started());
    // Sorts the modes by what reaches the client, so "down", "truncated" and "hang" share one
    // outcome although they fail in different ways. The status column is read only for kStatus.
    enum class Expect { kNoAnswer, kStatus, kNotJson, kLate };
    const struct {
        const char* mode;
        Expect expect;
        int status;
    } cases[] = {
        {"down", Expect::kNoAnswer, 0},       {"status=503", Expect::kStatus, 503},
        {"status=404", Expect::kStatus, 404}, {"garbage", Expect::kNotJson, 200},
        {"truncated", Expect::kNoAnswer, 0},  {"slow=300", Expect::kLate, 200},
        {"hang", Expect::kNoAnswer, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(backend.SetFault("/ipAddress", c.mode)) << c.mode;
        auto client = ClientFor(backend);
        // One second bounds the wait for "hang", yet leaves room for "slow=300" to answer. A
        // timeout below 300 ms would turn the late answer into no answer.
        client->set_read_timeout(1);
        const auto start = std::chrono::steady_clock::now();
        auto res = client->Get("/ipAddress");
        const double ms = MillisSince(start);
        switch (c.expect) {
            case Expect::kNoAnswer:
                // The streamed operands are evaluated only when the check fails, which is when res
                // does hold a response, so res->status is not reached on an empty result.
                EXPECT_FALSE(res) << c.mode << " answered " << res->status;
                break;
            case Expect::kStatus:
                // ASSERT leaves the whole test here, not just the switch, which keeps the next
                // line from dereferencing an empty result.
                ASSERT_TRUE(res) << c.mode;
                EXPECT_EQ(res->status, c.status) << c.mode;
                break;
            case Expect::kNotJson:
                ASSERT_TRUE(res) << c.mode;
                EXPECT_EQ(res->status, 200);
                EXPECT_FALSE(IsJson(res->body)) << res->body;
                break;
            case Expect::kLate:
                ASSERT_TRUE(res) << c.mode;
                EXPECT_EQ(res->status, 200);
                // The limit sits 10 ms under the requested 300 to tolerate small timing
                // differences. An answer that was not delayed would normally arrive far sooner.
                EXPECT_GE(ms, 290.0);
                break;
        }
        // Other paths are untouched, and clearing brings the answer back.
        auto other = client->Get("/video_games/topscore/5");
        ASSERT_TRUE(other) << c.mode;
        EXPECT_EQ(other->status, 200) << c.mode;
        ASSERT_TRUE(backend.SetFault("/ipAddress", "none"));
        auto again = client->Get("/ipAddress");
        ASSERT_TRUE(again) << c.mode;
        EXPECT_EQ(again->status, 200) << c.mode;
    }
    // A parent path covers the ids below it.
    ASSERT_TRUE(backend.SetFault("/video_games/topscore", "status=500"));
    auto res = ClientFor(backend)->Get("/video_games/topscore/9");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    // The log has to show the requested path, id included, with the status the fault produced, not
    // the parent path the fault was registered under.
    EXPECT_TRUE(engine::test::WaitForLogLine(backend, "path=/video_games/topscore/9 status=500"));
}

TEST(BackendFault, AllDownRefusesConnectionsUntilCleared) {
    // The fault is passed as a start option, so it must already hold for the first game request,
    // with no SetFault call before it.
    BackendProcess backend(BackendOptions(false, {"*=down"}));
    ASSERT_TRUE(backend.started());
    auto res = ClientFor(backend)->Get("/ipAddress");
    ASSERT_FALSE(res);
    // Connection means that no connection was made at all. A server that accepted and then dropped
    // the request would give a different error and fail here.
    EXPECT_EQ(res.error(), httplib::Error::Connection);
    // The plain probe stays reachable for the admin request, but answers nothing else.
    httplib::Client plain(backend.probeUrl().substr(0, backend.probeUrl().size() - 1));
    EXPECT_FALSE(plain.Get("/"));

    ASSERT_TRUE(backend.SetFault("*", "none"));
    bool back = false;
    // Tries up to 100 times with 20 ms pauses, about two seconds plus request time, since the port
    // may not accept connections at the moment SetFault returns. Each try uses a new client, so no
    // earlier connection is reused.
    for (int i = 0; i < 100 && !back; ++i) {
        auto again = ClientFor(backend)->Get("/ipAddress");
        back = again && again->status == 200;
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(back);
    ASSERT_TRUE(backend.SetFault("*", "down"));
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        auto r = ClientFor(backend)->Get("/ipAddress");
        // Only a refused connection ends the loop. Another error, or an answer still in flight
        // during the change, counts as not yet down and is tried again.
        gone = !r && r.error() == httplib::Error::Connection;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(backend.Stop(), 0);
}

TEST(BackendFault, StartFaultsApplyAndHungHandlersDoNotBlockStopping) {
    // Only the first equals sign separates path from mode: "/video_games/topscore=status=502" is
    // that path with the mode "status=502".
    BackendProcess backend(BackendOptions(false, {"/ipAddress=hang", "/video_games/topscore=status=502"}));
    ASSERT_TRUE(backend.started());
    auto top = ClientFor(backend)->Get("/video_games/topscore/5");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 502);
    EXPECT_TRUE(IsJson(top->body));

    // The async policy forces a separate thread. With the default policy the call could be
    // deferred, and wait_for would then report deferred instead of timeout.
    auto hung = std::async(std::launch::async, [&] {
        auto client = ClientFor(backend);
        // Far longer than the three seconds allowed for Stop below, so the request must be
        // released by the backend stopping and not by its own timeout.
        client->set_read_timeout(30);
        return client->Get("/ipAddress");
    });
    EXPECT_EQ(hung.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(backend.Stop(), 0);
    EXPECT_LT(MillisSince(start), 3000.0);
    EXPECT_FALSE(hung.get());  // released without an answer
}

TEST(BackendFault, AdminRefusesBadRequests) {
    BackendProcess backend(BackendOptions(true));
    ASSERT_TRUE(backend.started());
    // One refusal for each kind of mistake: an unknown mode, a path without its leading slash, and
    // a status the fault parser does not accept.
    EXPECT_FALSE(backend.SetFault("/ipAddress", "explode"));
    EXPECT_FALSE(backend.SetFault("ipAddress", "down"));
    EXPECT_FALSE(backend.SetFault("/ipAddress", "status=302"));
    // The admin request is never faulted itself, even under "*".
    ASSERT_TRUE(backend.SetFault("*", "status=500"));
    // If "*" also covered the admin request, this call would get the 500 and the fault could never
    // be cleared at run time.
    EXPECT_TRUE(backend.SetFault("*", "none"));
    auto res = ClientFor(backend)->Get("/ipAddress");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(BackendFault, BadCommandLinesGiveOneLineAndStatusTwo) {
    const char* cases[] = {"--fault /ipAddress=explode",
                           "--fault ipAddress=down",
                           "--fault /x=status=700",
                           "--fault /x",
                           "--port 70000",
                           "--port abc",
                           "--no-such-option"};
    for (const char* args : cases) {
        // Sending stderr into stdout lets the pipe capture messages from both streams, so the line
        // count below covers everything the program prints.
        const std::string command =
            std::string(TG_BACKEND_BIN) + " --data-dir /nonexistent/x " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        // pclose returns a wait status, not the exit code itself, hence WEXITSTATUS in the check.
        const int status = pclose(pipe);
        EXPECT_EQ(WEXITSTATUS(status), 2) << args << ": " << out;
        // Exactly one newline means that the message is terminated and that no usage text or
        // second error follows it.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << args << ": " << out;
        if (std::string(args).starts_with("--fault")) {
            EXPECT_NE(out.find("--fault"), std::string::npos) << out;
        }
    }
}
