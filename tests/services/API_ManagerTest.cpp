// The backend client against the real local backend process: what start-up asks for, how a
// failing configuration fetch is retried in game time, scores going up and coming back, and the
// answers' edge cases. Game time advances only between answers, so the timings are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/net/Http.h"
#include "services/backend/API_Manager.h"
#include "services/backend/GameDataStore.h"
#include "services/backend/Orv_GlobalRef.h"
#include "services/backend/ServiceSettings.h"
#include "support/BackendProcess.h"
#include "support/ServiceBackend.h"

namespace {

using Nembra::OrvDigital::API_Manager;
using Nembra::OrvDigital::MyEvent;
using Nembra::OrvDigital::Score;
using Nembra::OrvDigital::ServiceSettings;

// Serves both as the key for injected faults and as the path counted in the request log, so the
// two can't drift apart.
const char* const kConfigPath = "/video_games/production/5";

// Client state, settings and HTTP configuration are process-wide, so each test starts from reset
// statics and puts the settings back afterwards. Log lines are kept with the game time at which
// they arrived, which is what the timing checks measure.
class ApiManagerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        API_Manager::ResetStatics();
        Orv_GlobalRef::ResetStatics();
        savedSettings_ = ServiceSettings::current;
        sink_ = engine::Log::AddSink([this](const engine::LogLine& line) {
            lines_.push_back({line.text, engine::Time::time});
        });
    }
    void TearDown() override {
        // The sink's lambda captures this fixture, so it goes first: a line logged later in the
        // teardown must not reach it.
        engine::Log::RemoveSink(sink_);
        EngineTest::TearDown();
        API_Manager::ResetStatics();
        Orv_GlobalRef::ResetStatics();
        ServiceSettings::current = savedSettings_;
        engine::Http::Configure(engine::HttpSettings{});
    }

    // Points the client at the backend and trusts its certificate authority.
    void UseBackend(const engine::test::BackendProcess& backend) { engine::test::PointServicesAt(backend); }

    static API_Manager* CreateClient(const char* name = "API_Manager") {
        return engine::GameObject::Create(name)->AddComponent<API_Manager>();
    }

    static bool FrameAndAnswers(float dt = 1.f / 60.f) { return engine::test::FrameAndAnswers(dt); }

    // Frames until `done` holds or `gameSeconds` of game time have passed.
    template <class Pred>
    static bool RunUntil(Pred done, float gameSeconds) {
        // The condition is tested before the deadline, so one that already holds costs no frame
        // and one met by the last frame still counts. At the default step, a limit of 5 seconds is
        // about 300 frames. A false return means either the time ran out or a frame reported
        // failure.
        const float end = engine::Time::time + gameSeconds;
        while (!done()) {
            if (engine::Time::time > end || !FrameAndAnswers()) return false;
        }
        return true;
    }

    // Game times of the log lines that contain `text`.
    std::vector<float> TimesOf(const std::string& text) const {
        // One entry per matching line, in the order logged, so the size is a count of occurrences
        // and neighbours can be subtracted.
        std::vector<float> times;
        for (const auto& [line, time] : lines_)
            if (line.find(text) != std::string::npos) times.push_back(time);
        return times;
    }
    bool Logged(const std::string& text) const { return !TimesOf(text).empty(); }

    std::vector<std::pair<std::string, float>> lines_;

  private:
    int sink_ = 0;
    ServiceSettings savedSettings_;
};

// "GET /ipAddress" from "backend request method=GET path=/ipAddress status=200 ms=0.4".
std::vector<std::string> Requests(const engine::test::BackendProcess& backend) {
    std::vector<std::string> out;
    for (const std::string& line : backend.RequestLog()) {
        const auto method = line.find("method=");
        const auto path = line.find(" path=");
        if (method == std::string::npos || path == std::string::npos) continue;
        // The offsets skip "method=" (7 characters) and " path=" (6). In the example above, method
        // is at 16 and path at 26, so the verb has 26 - 16 - 7 = 3 characters. With no space after
        // the path, the length becomes huge and substr stops at the end of the line.
        const auto pathEnd = line.find(' ', path + 6);
        out.push_back(line.substr(method + 7, path - method - 7) + " " +
                      line.substr(path + 6, pathEnd - path - 6));
    }
    // Sorting makes the result independent of arrival order. Duplicates stay, so a repeated
    // request still shows in a comparison or a count.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ApiManagerTest, StartUpMakesExactlyItsFourRequestsAndStoresTheAnswers) {
    engine::test::BackendProcess backend;
    UseBackend(backend);
    CreateClient();
    // The backend's log shows that a request was served, not that the client has handled the
    // answer; the extra frame below lets the last answers through.
    ASSERT_TRUE(RunUntil([&] { return backend.RequestLog().size() >= 4; }, 5.f));
    FrameAndAnswers();

    // Must be listed in sorted order, because Requests() sorts what it returns.
    const std::vector<std::string> expected{"GET /ipAddress", "GET /video_games/production/5",
                                            "GET /video_games/topscore/5", "POST /store-device-id"};
    EXPECT_EQ(Requests(backend), expected);
    ASSERT_NE(API_Manager::GameData(), nullptr);
    EXPECT_EQ(API_Manager::user_ip.value_or(""), "127.0.0.1");
    EXPECT_TRUE(API_Manager::BackendAnswered());
    EXPECT_TRUE(Logged("ggd parsed: Game: id: 5"));
    EXPECT_TRUE(Logged("USER_AGENT: Tumbleguard%2f"));
    EXPECT_TRUE(Logged("loading top score list for gameid: 5"));
    EXPECT_TRUE(Logged("ad_interval"));
}

TEST_F(ApiManagerTest, ASecondClientRemovesItselfAndTheFirstKeepsWorking) {
    engine::test::BackendProcess backend;
    UseBackend(backend);
    API_Manager* first = CreateClient();
    engine::GameObject* secondObject = engine::GameObject::Create("API_Manager copy");
    // Taken before the component is added, since adding it destroys the object; the raw pointer
    // could not be tested afterwards.
    const engine::Ref<engine::GameObject> second(secondObject);
    secondObject->AddComponent<API_Manager>();
    EXPECT_FALSE(second) << "the copy's object is destroyed at once";
    EXPECT_EQ(API_Manager::instance.Get(), first);
    ASSERT_TRUE(RunUntil([] { return API_Manager::GameData() != nullptr; }, 5.f));
    FrameAndAnswers();
    EXPECT_EQ(Requests(backend).size(), 4u) << "the copy asked for nothing";
}

TEST_F(ApiManagerTest, AFailingConfigurationFetchIsRetriedEveryThreeSecondsOfGameTime) {
    engine::test::BackendProcess::Options options;
    options.faults = {std::string(kConfigPath) + "=status=500"};
    engine::test::BackendProcess backend(options);
    UseBackend(backend);
    CreateClient();
    ASSERT_TRUE(RunUntil([&] { return TimesOf("rc error while fetching GDD").size() == 3; }, 20.f));
    // Cleared right after the third failure, so the fourth attempt is the one that succeeds.
    ASSERT_TRUE(backend.SetFault(kConfigPath, "none"));
    ASSERT_TRUE(RunUntil([] { return API_Manager::GameData() != nullptr; }, 5.f));

    const std::vector<float> failures = TimesOf("rc error while fetching GDD");
    const std::vector<float> stored = TimesOf("ggd parsed: ");
    ASSERT_EQ(failures.size(), 3u);
    ASSERT_EQ(stored.size(), 1u);
    // Four attempts give three gaps, each measured from one logged outcome to the next. The
    // tolerance of 0.05 s is three frames of 1/60 s.
    const std::vector<float> attempts{failures[0], failures[1], failures[2], stored[0]};
    for (size_t i = 1; i < attempts.size(); ++i)
        EXPECT_NEAR(attempts[i] - attempts[i - 1], API_Manager::kConfigRetrySeconds, 0.05f)
            << "attempt " << i;
    size_t configRequests = 0;
    for (const std::string& r : Requests(backend)) configRequests += r == std::string("GET ") + kConfigPath;
    EXPECT_EQ(configRequests, 4u);
}

TEST_F(ApiManagerTest, AnUploadedScoreComesBackInTheTopList) {
    engine::test::BackendProcess backend;
    UseBackend(backend);
    CreateClient();
    ASSERT_TRUE(RunUntil([] { return API_Manager::GameData() != nullptr; }, 5.f));

    std::vector<Score> received;
    int raised = 0;
    // Connected before the upload so the update can't be missed. The list is copied for use after
    // the callback, and a null one leaves it empty, which fails the check below.
    API_Manager::OnLeaderboardListUpdated.Connect([&](const std::vector<Score>* scores) {
        ++raised;
        if (scores) received = *scores;
    });
    // The name holds characters with a meaning in form encoding: an unescaped & would end the
    // field and a + would be read as a space. The score lies halfway and goes to the even
    // neighbour, 1234.
    API_Manager::UploadScore("Ann & Bo = 1+1", 1234.5);
    ASSERT_TRUE(RunUntil([&] { return raised > 0; }, 5.f));
    ASSERT_FALSE(received.empty());
    const auto it = std::find_if(received.begin(), received.end(),
                                 [](const Score& s) { return s.player.value_or("") == "Ann & Bo = 1+1"; });
    ASSERT_NE(it, received.end()) << "the name arrives intact through the form encoding";
    EXPECT_EQ(it->score, 1234);
    EXPECT_TRUE(Logged("score upload response: "));
}

TEST_F(ApiManagerTest, TopScoreListenersHearNullWhenTheBackendIsAway) {
    // Nothing is expected to listen on port 1, so the connection fails without a backend process.
    ServiceSettings::current.backendUrl = "http://127.0.0.1:1";
    auto listener = std::make_shared<MyEvent>();
    int fetched = 0, updated = 0;
    bool fetchedNull = false, updatedNull = false;
    // The flags start false, so a listener that was never called can't pass for one that heard
    // null.
    listener->Connect([&](const std::vector<Score>* s) { ++fetched, fetchedNull = s == nullptr; });
    API_Manager::OnLeaderboardListUpdated.Connect(
        [&](const std::vector<Score>* s) { ++updated, updatedNull = s == nullptr; });
    API_Manager::LoadTopScoreList(listener);
    // Waits for the passed listener only, so the shared event must have been raised by the end of
    // that same frame.
    ASSERT_TRUE(RunUntil([&] { return fetched > 0; }, 1.f));
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(updated, 1);
    EXPECT_TRUE(fetchedNull);
    EXPECT_TRUE(updatedNull);
}

TEST_F(ApiManagerTest, AScoreIsSentRoundedHalfToEvenAndSaturated) {
    struct Case {
        double score;
        const char* sent;
    };
    // Halves go to the even neighbour: 1234.5 down to 1234, 1235.5 up to 1236. Values beyond
    // 32-bit int stop at its limits, and NaN, which has no defined conversion to int, becomes 0.
    const Case cases[] = {
        {1234.5, "1234"},
        {1235.5, "1236"},
        {-2.5, "-2"},
        {7.0, "7"},
        {1e20, "2147483647"},
        {-1e20, "-2147483648"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(API_Manager::ScoreText(c.score), c.sent) << c.score;
}

}  // namespace
