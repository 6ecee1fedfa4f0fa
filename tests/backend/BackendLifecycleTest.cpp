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

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Upload(const BackendProcess& backend, const std::string& player, int score) {
    auto res =
        ClientFor(backend)->Post("/video_games/score/save", httplib::Params{{"video_game_id", "5"},
                                                                            {"player", player},
                                                                            {"score", std::to_string(score)},
                                                                            {"ip", ""},
                                                                            {"ua", "test"}});
    return res && res->status == 200;
}

nlohmann::json TopScores(const BackendProcess& backend) {
    auto res = ClientFor(backend)->Get("/video_games/topscore/5");
    if (!res || res->status != 200) return nullptr;
    return nlohmann::json::parse(res->body);
}

}  // namespace

TEST(BackendLifecycle, HttpsNeedsItsCaWhichARestartReuses) {
    ScopedTempDir dir("backend_ca");
    std::string caPem;
    {
        BackendProcess backend(BackendOptions(false, {}, dir.Path()));
        ASSERT_TRUE(backend.started());
        EXPECT_TRUE(backend.url().starts_with("https://127.0.0.1:"));
        caPem = ReadFile(backend.caFile());
        ASSERT_NE(caPem.find("BEGIN CERTIFICATE"), std::string::npos);
        for (const char* file : {"ca.key", "server.pem", "server.key"})
            EXPECT_TRUE(std::filesystem::exists(dir.Path() / file)) << file;

        auto trusted = ClientFor(backend)->Get("/ipAddress");
        ASSERT_TRUE(trusted);
        EXPECT_EQ(trusted->status, 200);
        httplib::Client untrusted(backend.url());
        untrusted.enable_server_certificate_verification(true);
        auto refused = untrusted.Get("/ipAddress");
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
        EXPECT_EQ(backend.Stop(), 0);
    }
    BackendProcess again(BackendOptions(false, {}, dir.Path()));
    ASSERT_TRUE(again.started());
    EXPECT_EQ(ReadFile(again.caFile()), caPem);
    auto res = ClientFor(again)->Get("/ipAddress");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(BackendLifecycle, AnUnreadableCaIsNotReplaced) {
    ScopedTempDir dir("backend_badca");
    std::ofstream(dir.Path() / "ca.pem") << "not a certificate";
    BackendProcess backend(BackendOptions(false, {}, dir.Path()));
    EXPECT_FALSE(backend.started());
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
        backend.Kill();
    }
    BackendProcess backend(BackendOptions(true, {}, dir.Path()));
    ASSERT_TRUE(backend.started());
    EXPECT_EQ(TopScores(backend), nlohmann::json::parse(R"([{"player":"before-kill","score":20},
                                                            {"player":"before-stop","score":10}])"));
}
