// Local analytics: the dependency check answers a frame later, events are JSON lines in the
// data folder, the file stays within its bound, and a folder that takes no file fails cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/EventLogFile.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "support/ScopedTempDir.h"

namespace {

using engine::Analytics;
using engine::DependencyStatus;

std::vector<engine::Json> Lines(const std::filesystem::path& file) {
    std::vector<engine::Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        engine::JsonParseResult parsed = engine::ParseJson(line, file.string());
        EXPECT_TRUE(parsed.value) << parsed.error;
        if (parsed.value) out.push_back(*parsed.value);
    }
    return out;
}

class AnalyticsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::dataPath = dir.Path();
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Application::dataPath.clear();
    }

    // The check's answer, which comes with the next frame and not before.
    std::optional<DependencyStatus> Check() {
        std::optional<DependencyStatus> answer;
        Analytics::CheckAndFixDependenciesAsync([&](DependencyStatus s) { answer = s; });
        EXPECT_FALSE(answer);
        Frames(1);
        return answer;
    }

    engine::test::ScopedTempDir dir{"analytics"};
};

TEST_F(AnalyticsTest, EventsAreJsonLinesOnlyWhileCollectionIsOn) {
    ASSERT_EQ(Check(), DependencyStatus::Available);
    Analytics::LogEvent("dropped");  // not switched on yet
    Analytics::SetAnalyticsCollectionEnabled(true);
    Analytics::LogEvent("level_end", {{"level", int64_t{7}}, {"result", std::string("gameover")}});
    Analytics::LogEvent("quoted \"name\"\n", {{"text", std::string("a\xff\"b")}});
    Analytics::SetAnalyticsCollectionEnabled(false);
    Analytics::LogEvent("dropped too");

    const auto lines = Lines(Analytics::EventsFile());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "level_end");
    EXPECT_EQ(lines[0]["level"], 7);
    EXPECT_EQ(lines[0]["result"], "gameover");
    EXPECT_TRUE(lines[0]["time"].is_string());
    EXPECT_EQ(lines[1]["event"], "quoted \"name\"\n");
    EXPECT_EQ(lines[1]["text"], "a\"b");  // malformed UTF-8 dropped, the line still one JSON object
}

TEST_F(AnalyticsTest, TheFileRotatesAtItsBoundKeepingOneOlderFile) {
    constexpr uintmax_t kBound = 400;
    Analytics::SetMaxFileBytes(kBound);
    ASSERT_EQ(Check(), DependencyStatus::Available);
    Analytics::SetAnalyticsCollectionEnabled(true);
    for (int i = 0; i < 100; ++i) Analytics::LogEvent("level_start", {{"level", int64_t{i}}});
    const auto file = Analytics::EventsFile();
    const auto older = engine::EventLogFile::RotatedPath(file);
    EXPECT_LE(std::filesystem::file_size(file), kBound);
    EXPECT_LE(std::filesystem::file_size(older), kBound);
    const auto current = Lines(file);
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back()["level"], 99);  // the newest event is never the one lost
    const auto previous = Lines(older);
    ASSERT_FALSE(previous.empty());
    EXPECT_EQ(previous.back()["level"].get<int>() + 1, current.front()["level"].get<int>());
}

TEST_F(AnalyticsTest, AFolderThatTakesNoFileFailsTheCheckAndNothingIsWritten) {
    // A folder where the events file would go (root may write anywhere, so no chmod).
    std::filesystem::create_directories(Analytics::EventsFile());
    EXPECT_EQ(Check(), DependencyStatus::UnavailablePermission);
    engine::Application::dataPath = dir.Path() / "missing";
    EXPECT_EQ(Check(), DependencyStatus::UnavailableMissing);
    engine::Application::dataPath.clear();
    EXPECT_EQ(Check(), DependencyStatus::UnavailableMissing);
    EXPECT_STREQ(engine::DependencyStatusName(DependencyStatus::UnavailablePermission),
                 "UnavailablePermission");
}

// A file that goes away under the game (disk full, folder removed) is told once; the game goes on.
TEST_F(AnalyticsTest, AWriteThatFailsIsToldOnceAndStopsTheFile) {
    ASSERT_EQ(Check(), DependencyStatus::Available);
    std::filesystem::remove(Analytics::EventsFile());
    std::filesystem::create_directories(Analytics::EventsFile());
    Analytics::SetAnalyticsCollectionEnabled(true);
    engine::LogCapture log;
    Analytics::LogEvent("a");
    Analytics::LogEvent("b");
    EXPECT_EQ(log.Count("analytics: events are not recorded"), 1u);
}

}  // namespace
