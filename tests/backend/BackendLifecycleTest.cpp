// The backend across restarts: the CA the game trusts is made once, a clean stop and a kill -9
// both keep every acknowledged upload.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "backend/BackendClient.h"
#include "support/ScopedTempDir.h"

using engine::test::BackendOptions;
using engine::test::BackendProcess;
using engine::test::ClientFor;
using engine::test::ScopedTempDir;

namespace {

// Reads bytes unchanged. A missing file gives an empty string and no error, so callers that
// compare two files must first know that one has content.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// True only for a 200, which these tests take as the backend's acknowledgement. The score goes to
// game 5, the same game TopScores reads.
bool Upload(const BackendProcess& backend, const std::string& player, int score) {
    auto res =
        ClientFor(backend)->Post("/video_games/score/save", httplib::Params{{"video_game_id", "5"},
                                                                            {"player", player},
                                                                            {"score", std::to_string(score)},
                                                                            {"ip", ""},
                                                                            {"ua", "test"}});
    return res && res->status == 200;
}

// A failed request gives a JSON null, which differs from any expected array, so the comparison
// fails with a readable message and no empty result is dereferenced.
nlohmann::json TopScores(const BackendProcess& backend) {
    auto res = ClientFor(backend)->Get("/video_games/topscore/5");
    if (!res || res->status != 200) return nullptr;
    return nlohmann::json::parse(res->body);
}

}  // namespace

TEST(BackendLifecycle, HttpsNeedsItsCaWhichARestartReuses) {
    // Declared before the backends and therefore destroyed after them, so the directory outlives
    // each process that uses it.
    ScopedTempDir dir("backend_ca");
    std::string caPem;
    {
        BackendProcess backend(BackendOptions(false, {}, dir.Path()));
        ASSERT_TRUE(backend.started());
        EXPECT_TRUE(backend.url().starts_with("https://127.0.0.1:"));
        caPem = ReadFile(backend.caFile());
        // Also guards the comparison after the restart: two missing files would both read as empty
        // and count as equal.
        ASSERT_NE(caPem.find("BEGIN CERTIFICATE"), std::string::npos);
        for (const char* file : {"ca.key", "server.pem", "server.key"})
            EXPECT_TRUE(std::filesystem::exists(dir.Path() / file)) << file;

        auto trusted = ClientFor(backend)->Get("/ipAddress");
        ASSERT_TRUE(trusted);
        EXPECT_EQ(trusted->status, 200);
        // This client is not given the backend's CA. Checking for SSLServerVerification proves
        // that the certificate was rejected, where a plain connection failure would also give an
        // empty result.
        httplib::Client untrusted(backend.url());
        untrusted.enable_server_certificate_verification(true);
        auto refused = untrusted.Get("/ipAddress");
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
        EXPECT_EQ(backend.Stop(), 0);
    }
    BackendProcess again(BackendOptions(false, {}, dir.Path()));
    ASSERT_TRUE(again.started());
    // A byte comparison, because a newly made CA would also be valid PEM but would not match the
    // copy a client already trusts.
    EXPECT_EQ(ReadFile(again.caFile()), caPem);
    auto res = ClientFor(again)->Get("/ipAddress");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(BackendLifecycle, AnUnreadableCaIsNotReplaced) {
    ScopedTempDir dir("backend_badca");
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // backend starts.
    std::ofstream(dir.Path() / "ca.pem") << "not a certificate";
    BackendProcess backend(BackendOptions(false, {}, dir.Path()));
    EXPECT_FALSE(backend.started());
    // Stop still reports the exit code of a process that never got started: 1 here, as opposed to
    // the 2 given for a bad command line.
    EXPECT_EQ(backend.Stop(), 1);
    EXPECT_EQ(ReadFile(dir.Path() / "ca.pem"), "not a certificate");
}

TEST(BackendLifecycle, CleanStopAndKillBothKeepAcknowledgedUploads) {
    ScopedTempDir dir("backend_data");
    {
        BackendProcess backend(BackendOptions(true, {}, dir.Path()));
        ASSERT_TRUE(backend.started());
        ASSERT_TRUE(Upload(backend, "before-stop", 10));
        EXPECT_EQ(backend.Stop(), 0);
    }
    {
        BackendProcess backend(BackendOptions(true, {}, dir.Path()));
        ASSERT_TRUE(backend.started());
        ASSERT_TRUE(Upload(backend, "before-kill", 20));
        // Kill leaves no chance for work at shutdown, so the score of 20 must already have been
        // stored when its 200 was sent.
        backend.Kill();
    }
    BackendProcess backend(BackendOptions(true, {}, dir.Path()));
    ASSERT_TRUE(backend.started());
    // Comparing parsed JSON ignores spacing and key order but not array order: 20 must come before
    // 10 although it was uploaded later.
    EXPECT_EQ(TopScores(backend), nlohmann::json::parse(R"([{"player":"before-kill","score":20},
                                                            {"player":"before-stop","score":10}])"));
}

TEST(BackendLifecycle, DesignerDocumentsAreReadOnEachRequestAndABrokenOneIsA500) {
    ScopedTempDir assets("backend_assets");
    std::filesystem::create_directories(assets.Path() / "games");
    // Truncating replaces the earlier document, and the temporary stream closes before the lambda
    // returns, so the next request finds the full text.
    const auto write = [&](int id, const std::string& text) {
        std::ofstream(assets.Path() / "games" / (std::to_string(id) + ".json"), std::ios::trunc) << text;
    };
    // Holds two kinds of placeholder: {BACKEND_URL} must be filled in by the backend, while {CB}
    // must reach the client unchanged.
    write(1, R"({"game":[{"id":1,"link":"{BACKEND_URL}/a","tag":"{BACKEND_URL}/b?cb={CB}"}]})");
    // Three ways to be broken: JSON cut short, an array at the top level where an object belongs,
    // and valid JSON without the "game" key.
    write(2, R"({"game":[{"id":2)");
    write(3, R"([{"game":[]}])");
    write(4, R"({"score":[]})");
    auto options = BackendOptions(true);
    options.assetsDir = assets.Path();
    BackendProcess backend(options);
    ASSERT_TRUE(backend.started());
    auto client = ClientFor(backend);

    auto good = client->Get("/video_games/production/1");
    ASSERT_TRUE(good);
    ASSERT_EQ(good->status, 200);
    // Plain auto copies the element. A reference would dangle, because the parsed document is a
    // temporary that ends with this statement.
    const auto game = nlohmann::json::parse(good->body)["game"][0];
    EXPECT_EQ(game["link"], backend.url() + "/a");
    EXPECT_EQ(game["tag"], backend.url() + "/b?cb={CB}");

    for (const char* path :
         {"/video_games/production/2", "/video_games/production/3", "/video_games/production/4"}) {
        auto res = client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 500) << path;
        // Parsing throws on malformed text, so this also requires the error body to be JSON
        // itself.
        EXPECT_TRUE(nlohmann::json::parse(res->body).contains("error")) << path;
    }
    // An edit shows at once, without a restart.
    write(2, R"({"game":[{"id":2}]})");
    auto fixed = client->Get("/video_games/production/2");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->status, 200);
}
