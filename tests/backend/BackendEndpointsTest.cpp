// The backend's endpoints through the real process over HTTPS, one process for the suite (no
// test here changes its faults; each uses game ids of its own).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/BackendClient.h"

using engine::test::BackendProcess;
using engine::test::ClientFor;
using nlohmann::json;

class BackendEndpointsTest : public ::testing::Test {
  protected:
    // One process serves every test in the suite, so stored scores outlive the test that uploaded
    // them. It is created before the first test and deleted after the last.
    static void SetUpTestSuite() { backend = new BackendProcess(); }
    static void TearDownTestSuite() {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test talks to a backend
        // that did not start. Each test gets a new client.
        ASSERT_TRUE(backend->started());
        client = ClientFor(*backend);
    }

    // Posts one score as a form with all five fields, each of which the backend requires. The
    // score is passed as text, so the caller decides exactly what is sent.
    httplib::Result Upload(int gameId, const std::string& player, const std::string& score) {
        return client->Post("/video_games/score/save",
                            httplib::Params{{"video_game_id", std::to_string(gameId)},
                                            {"player", player},
                                            {"score", score},
                                            {"ip", "10.0.0.7"},
                                            {"ua", "TestAgent/1.0"}});
    }

    // Fetches and parses a game's top list. A helper that returns a value cannot use ASSERT, so a
    // missing answer is recorded as a failure and comes back as JSON null, which equals no list.
    json TopScores(int gameId) {
        auto res = client->Get("/video_games/topscore/" + std::to_string(gameId));
        EXPECT_TRUE(res);
        if (!res) return nullptr;
        EXPECT_EQ(res->status, 200);
        return json::parse(res->body);
    }

    static BackendProcess* backend;
    std::unique_ptr<httplib::Client> client;
};

BackendProcess* BackendEndpointsTest::backend = nullptr;

TEST_F(BackendEndpointsTest, ConfigurationDocumentNamesThisBackendAndKeepsTheAdPlaceholders) {
    auto res = client->Get("/video_games/production/5");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res->body.find("{BACKEND_URL}"), std::string::npos);
    const auto doc = json::parse(res->body);
    const auto& game = doc.at("game").at(0);
    EXPECT_EQ(game.at("id"), 5);
    EXPECT_EQ(game.at("name"), "Tumbleguard");
    EXPECT_EQ(game.at("ads_between_levels"), "1");
    EXPECT_EQ(game.at("flag_admob"), 0);
    EXPECT_EQ(game.at("ad_timer"), 30);
    ASSERT_FALSE(doc.at("tags_regular").empty());
    ASSERT_FALSE(doc.at("tags_reward").empty());
    const std::string tag = doc.at("tags_regular").at(0).at("tag");
    EXPECT_TRUE(tag.starts_with(backend->url() + "/")) << tag;
    for (const char* placeholder : {"{UA}", "{IP}", "{CB}", "{ADVERTISERID}"})
        EXPECT_NE(tag.find(placeholder), std::string::npos) << placeholder;
}

TEST_F(BackendEndpointsTest, GameIdsThatAreNotThereOrNotNumbers) {
    // A whole number that fits 32 bits but names no game gives 404, even a negative one. Text that
    // is not such a number gives 400: trailing letters, an encoded zero byte, or 2147483648, one
    // more than the largest int32.
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"/video_games/production/6", 404},          {"/video_games/production/-5", 404},
        {"/video_games/production/abc", 400},        {"/video_games/production/5x", 400},
        {"/video_games/production/2147483648", 400}, {"/video_games/production/..%2F5", 404},
        {"/video_games/production/5%00", 400},       {"/video_games/topscore/abc", 400},
        {"/video_games/topscore/99999999999", 400},  {"/no/such/endpoint", 404},
    };
    for (const auto& c : cases) {
        auto res = client->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        // Every refusal carries a JSON body with an error entry, even for an endpoint that does
        // not exist.
        EXPECT_TRUE(json::parse(res->body).contains("error")) << c.path << ": " << res->body;
    }
}

TEST_F(BackendEndpointsTest, AddressProbeAndDeviceIdAnswer) {
    auto ip = client->Get("/ipAddress");
    ASSERT_TRUE(ip);
    EXPECT_EQ(ip->status, 200);
    // The client connects from the same machine, so the address reported back is the loopback one.
    EXPECT_EQ(json::parse(ip->body), json({{"ip", "127.0.0.1"}}));

    // The plain probe answers too, without any certificate.
    httplib::Client plain(backend->probeUrl().substr(0, backend->probeUrl().size() - 1));
    auto probe = plain.Get("/");
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
    EXPECT_FALSE(probe->body.empty());

    for (const char* deviceId : {"ad-id-1234", "", "ad-id-5678"}) {  // an empty id is a failed read
        auto res = client->Post("/store-device-id",
                                httplib::Params{{"radio_id", "424242"}, {"device_id", deviceId}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
        // Storing an id answers with the caller's address just like the address endpoint, and the
        // empty id gets the same answer as a real one.
        EXPECT_EQ(json::parse(res->body), json({{"ip", "127.0.0.1"}}));
    }
}

TEST_F(BackendEndpointsTest, TopListIsHighestFirstTiesInUploadOrderCutAtTwentyPerGame) {
    constexpr int kGame = 101, kOtherGame = 102;
    // A game without any scores has an empty list, not an error.
    EXPECT_EQ(TopScores(kGame), json::array());
    // Player i gets i * 10 points, so scores arrive in rising order from 0 to 240. A list that
    // kept upload order would come out the wrong way round.
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(Upload(kGame, "p" + std::to_string(i), std::to_string(i * 10)));
    ASSERT_TRUE(Upload(kGame, "tie-first", "200"));
    ASSERT_TRUE(Upload(kGame, "tie-second", "200"));
    // The lowest int32 is a valid score, but it ranks far below the twenty rows that are returned.
    ASSERT_TRUE(Upload(kGame, "negative", "-2147483648"));
    ASSERT_TRUE(Upload(kOtherGame, "elsewhere", "999999"));

    const auto top = TopScores(kGame);
    ASSERT_EQ(top.size(), 20u);
    EXPECT_EQ(top[0], json({{"player", "p24"}, {"score", 240}}));
    // p20 (200) came first, then the two later uploads of the same score.
    EXPECT_EQ(top[4], json({{"player", "p20"}, {"score", 200}}));
    EXPECT_EQ(top[5], json({{"player", "tie-first"}, {"score", 200}}));
    EXPECT_EQ(top[6], json({{"player", "tie-second"}, {"score", 200}}));
    // The three rows of 200 fill places 4 to 6 and p19 with 190 follows at 7. Twelve places
    // further on is 190 - 120 = 70, the score of p7.
    EXPECT_EQ(top[19], json({{"player", "p7"}, {"score", 70}}));
    for (std::size_t i = 1; i < top.size(); ++i) EXPECT_GE(top[i - 1]["score"], top[i]["score"]);
    // The far higher score of the other game appears only in its own list.
    EXPECT_EQ(TopScores(kOtherGame), json::array({{{"player", "elsewhere"}, {"score", 999999}}}));
}

TEST_F(BackendEndpointsTest, UploadAnswersWithTheNewRowAndKeepsAnyNameVerbatim) {
    constexpr int kGame = 103;
    // Quotes and SQL text must be stored as plain data, and multi-byte characters must come back
    // unchanged. The last name has 50 characters, the longest accepted, since 51 are refused.
    const std::string names[] = {"x'); DROP TABLE scores;--", "Robert\"; DELETE FROM scores; --",
                                 "Zoë 日本 🎮", std::string(50, 'n')};
    // Scores fall by one with each upload, from 1000 to 997, so the top list has the same order as
    // names and can be compared index by index.
    int score = 1000;
    for (const auto& name : names) {
        auto res = Upload(kGame, name, std::to_string(score--));
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
        const auto answer = json::parse(res->body);
        EXPECT_EQ(answer.at("status"), "saved");
        EXPECT_TRUE(answer.at("id").is_number_integer());
    }
    const auto top = TopScores(kGame);
    // Equal sizes are required first, because the loop below uses one index for both lists.
    ASSERT_EQ(top.size(), std::size(names));
    for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i]["player"], names[i]);
}

TEST_F(BackendEndpointsTest, BadUploadsAreRefusedNamingTheFieldAndStoreNothing) {
    constexpr int kGame = 104;
    ASSERT_TRUE(Upload(kGame, "kept", "5"));
    // One stored row gives the final comparison something to lose as well as something to gain.
    const auto before = TopScores(kGame);
    // Each case changes a single field of this form, so the error can only be about that field.
    const httplib::Params good{
        {"video_game_id", std::to_string(kGame)}, {"player", "ok"}, {"score", "1"}, {"ip", ""}, {"ua", "ua"}};
    const auto with = [&](const std::string& key, const std::string& value) {
        httplib::Params p;
        // Params is a multimap, so adding the new value to a full copy would send the field twice,
        // and a repeated field is refused for a reason of its own. The old entry is therefore left
        // out first.
        for (const auto& [k, v] : good)
            if (k != key) p.emplace(k, v);
        p.emplace(key, value);
        return p;
    };
    const auto without = [&](const std::string& key) {
        auto p = good;
        // Removes the field altogether, which differs from sending it empty.
        p.erase(key);
        return p;
    };
    const struct {
        const char* label;
        httplib::Params params;
        const char* field;
    } cases[] = {
        {"score not a number", with("score", "lots"), "score"},
        {"score past int32", with("score", "2147483648"), "score"},
        {"score with a plus", with("score", "+3"), "score"},
        {"game id not a number", with("video_game_id", "five"), "video_game_id"},
        {"game id past int32", with("video_game_id", "-2147483649"), "video_game_id"},
        {"empty player", with("player", ""), "player"},
        {"51 characters", with("player", std::string(51, 'a')), "player"},
        {"51 two-byte characters",
         with("player",
              [] {
                  std::string s;
                  for (int i = 0; i < 51; ++i) s += "\xC3\xAB";
                  return s;
              }()),
         "player"},
        {"player not UTF-8", with("player", "bad\xFF"), "player"},
        {"ip too long", with("ip", std::string(65, '1')), "ip"},
        {"ua too long", with("ua", std::string(257, 'u')), "ua"},
        {"missing score", without("score"), "score"},
        {"missing player", without("player"), "player"},
        {"missing ip", without("ip"), "ip"},
        {"missing ua", without("ua"), "ua"},
        {"missing game id", without("video_game_id"), "video_game_id"},
    };
    // The error must begin with the field's name and a colon, so a refusal for some other reason
    // does not pass.
    for (const auto& c : cases) {
        auto res = client->Post("/video_games/score/save", c.params);
        ASSERT_TRUE(res) << c.label;
        EXPECT_EQ(res->status, 400) << c.label;
        const std::string error = json::parse(res->body).value("error", "");
        EXPECT_TRUE(error.starts_with(std::string(c.field) + ":")) << c.label << ": " << error;
    }
    // The body is written by hand to send player twice. Its game id has to match kGame, or a row
    // stored by mistake would escape the comparison at the end.
    auto dup = client->Post("/video_games/score/save", "video_game_id=104&player=a&player=b&score=1&ip=&ua=u",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->status, 400);
    // 16385 bytes is one more than 16 KiB, and the answer is 413 for the size, not 400 for a bad
    // field.
    auto huge = client->Post("/video_games/score/save", std::string(16 * 1024 + 1, 'a'),
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    EXPECT_TRUE(json::parse(huge->body).contains("error"));
    // An unchanged list shows that none of the refused uploads left a row behind.
    EXPECT_EQ(TopScores(kGame), before);
}

TEST_F(BackendEndpointsTest, BadDeviceIdsAreRefused) {
    const struct {
        const char* label;
        httplib::Params params;
        const char* field;
    } cases[] = {
        {"radio id not numeric", {{"radio_id", "radio"}, {"device_id", "d"}}, "radio_id"},
        {"device id too long", {{"radio_id", "1"}, {"device_id", std::string(129, 'd')}}, "device_id"},
        {"missing device id", {{"radio_id", "1"}}, "device_id"},
        {"missing radio id", {{"device_id", "d"}}, "radio_id"},
    };
    // A radio id must be numeric, and 129 characters are too many for a device id. Leaving the
    // device id out is an error, although sending it empty is accepted.
    for (const auto& c : cases) {
        auto res = client->Post("/store-device-id", c.params);
        ASSERT_TRUE(res) << c.label;
        EXPECT_EQ(res->status, 400) << c.label;
        const std::string error = json::parse(res->body).value("error", "");
        EXPECT_TRUE(error.starts_with(std::string(c.field) + ":")) << c.label << ": " << error;
    }
}

TEST_F(BackendEndpointsTest, EachRequestIsLoggedOnOneLine) {
    ASSERT_TRUE(client->Get("/ipAddress"));
    // %0A is an encoded newline. The id is no number, so the request is refused with 400, but here
    // any answer will do: what matters is the line it leaves in the log.
    ASSERT_TRUE(client->Get("/video_games/topscore/105%0Aforged"));
    // The text stops at "ms=" because the duration differs from run to run.
    EXPECT_TRUE(
        engine::test::WaitForLogLine(*backend, "backend request method=GET path=/ipAddress status=200 ms="));
    // A newline in the path cannot start a forged line of its own.
    EXPECT_TRUE(engine::test::WaitForLogLine(*backend, "path=/video_games/topscore/105%0Aforged status=400"));
    // Both requests are known to be logged by now, so this scan cannot pass merely because the
    // line has yet to arrive.
    for (const auto& line : backend->RequestLog()) EXPECT_FALSE(line.starts_with("forged")) << line;
}
