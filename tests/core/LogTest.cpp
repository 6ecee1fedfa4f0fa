// Log: line format, level filtering, file output and its buffering, sinks and LogCapture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/core/Log.h"
#include "support/ScopedTempDir.h"

namespace engine {
namespace {

// Writes lines through the static Log and checks what arrives at each output: stderr, a file in a
// temporary folder, sinks and LogCapture. Level limits, the open file and the stderr switch are
// shared by the process, so the fixture sets and restores them around each test. File contents are
// read back while the log may still hold the file open, so what a test sees depends on which lines
// have been flushed by then.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LogTest : public ::testing::Test {
  protected:
    // The test runner keeps the log off the terminal; these tests look at stderr itself.
    void SetUp() override { Log::SetStderr(true); }
    // Closing the file comes first, which writes out what is buffered and lets go of it before the
    // temporary folder is destroyed along with the fixture.
    void TearDown() override {
        Log::SetFile({});
        Log::SetStderr(std::getenv("TG_TEST_LOG") != nullptr);
        Log::SetMinLevel(LogLevel::Info);
        Log::SetStderrMinLevel(LogLevel::Debug);
    }
    test::ScopedTempDir dir{"log"};
};

TEST_F(LogTest, CaptureSeesEveryLevelEvenBelowMinimum) {
    LogCapture capture;
    // Debug lies below the default minimum of Info, yet the capture records it, because captures
    // take lines before the level filter.
    Log::Debug("alpha debug");
    Log::Info("alpha info");
    Log::Warning("beta warning");
    Log::Error("beta error");
    ASSERT_EQ(capture.Lines().size(), 4u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Debug);
    EXPECT_EQ(capture.Lines()[3].level, LogLevel::Error);
    EXPECT_EQ(capture.Lines()[3].text, "beta error");
    // Counts the lines that contain the text, here the debug and the info line.
    EXPECT_EQ(capture.Count("alpha"), 2u);
    EXPECT_EQ(capture.Count("beta"), 2u);
    EXPECT_EQ(capture.Count("gamma"), 0u);
    EXPECT_TRUE(capture.Contains("warning"));
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(capture.Contains("alpha"));
}

TEST_F(LogTest, NestedCapturesEachRecordWhileAlive) {
    LogCapture outer;
    Log::Info("before");
    {
        LogCapture inner;
        Log::Info("during");
        EXPECT_EQ(inner.Lines().size(), 1u);
        EXPECT_FALSE(inner.Contains("before"));
    }
    Log::Info("after");
    // The outer capture keeps recording while the inner one is alive, so it holds "before",
    // "during" and "after".
    EXPECT_EQ(outer.Lines().size(), 3u);
}

TEST_F(LogTest, StderrGetsOneTaggedLinePerCall) {
    testing::internal::CaptureStderr();
    Log::Info("hello");
    // Each line break character becomes one space, so "\n" leaves one and "\r\n" leaves two. This
    // keeps one call on one line.
    Log::Warning("two\nlines\r\nhere");
    Log::Error("bad");
    // The stderr limit lets Debug through, but the general minimum of Info still drops it. A line
    // has to pass both.
    Log::Debug("hidden");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[info] hello\n[warning] two lines  here\n[error] bad\n");
}

TEST_F(LogTest, StderrMinimumKeepsInfoOffTheTerminalButInTheFile) {
    const auto file = dir.Path() / "game.log";
    Log::SetFile(file);
    Log::SetStderrMinLevel(LogLevel::Warning);
    testing::internal::CaptureStderr();
    Log::Info("progress detail");
    Log::Warning("watch out");
    Log::Error("broken");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[warning] watch out\n[error] broken\n");
    // The file can be read without closing it because the warning and the error flush, taking the
    // earlier info line along in its place.
    EXPECT_EQ(ReadAll(file), "[info] progress detail\n[warning] watch out\n[error] broken\n");
}

TEST_F(LogTest, StderrCanBeTurnedOff) {
    Log::SetStderr(false);
    testing::internal::CaptureStderr();
    Log::Error("quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, FileGetsLinesAtOrAboveMinimumAndIsTruncatedOnOpen) {
    const auto file = dir.Path() / "game.log";
    { std::ofstream(file) << "old content\n"; }
    Log::SetStderr(false);
    Log::SetFile(file);
    Log::Debug("dropped");
    Log::Info("kept");
    Log::SetMinLevel(LogLevel::Debug);
    Log::Debug("now kept");
    Log::SetMinLevel(LogLevel::Error);
    Log::Warning("dropped too");
    // Besides passing the raised minimum, the error pushes the two buffered lines before it out to
    // the file, which the read below relies on.
    Log::Error("fatal");
    EXPECT_EQ(ReadAll(file), "[info] kept\n[debug] now kept\n[error] fatal\n");
    Log::SetFile({});
    // With an empty path set there is no open file, so the line goes nowhere and the contents stay
    // as they were.
    Log::Error("after close");
    EXPECT_EQ(ReadAll(file), "[info] kept\n[debug] now kept\n[error] fatal\n");
}

TEST_F(LogTest, UnopenableFileIsReportedNotFatal) {
    LogCapture capture;
    Log::SetStderr(false);
    // Neither parent folder exists and the log doesn't create them, so opening fails. The failure
    // is reported as a log line, which is why the capture has to be in place already.
    Log::SetFile(dir.Path() / "missing" / "folder" / "game.log");
    EXPECT_TRUE(capture.Contains("could not open log file"));
    Log::Info("still works");
    EXPECT_TRUE(capture.Contains("still works"));
}

TEST_F(LogTest, SinksReceiveFilteredLinesUntilRemoved) {
    Log::SetStderr(false);
    std::vector<LogLine> seen;
    const int token = Log::AddSink([&](const LogLine& line) { seen.push_back(line); });
    EXPECT_NE(token, 0);
    Log::Debug("below minimum");
    // Sinks get the line after filtering and after line breaks have been replaced, unlike the
    // debug line above, which doesn't reach them.
    Log::Warning("first\nline");
    // The sink writes to a local vector by reference, so it must be gone before that vector is.
    Log::RemoveSink(token);
    Log::Error("after removal");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].level, LogLevel::Warning);
    EXPECT_EQ(seen[0].text, "first line");
    // An empty function is refused and gives 0, the value that no registered sink receives.
    EXPECT_EQ(Log::AddSink({}), 0);
}

TEST_F(LogTest, SinkThatLogsOrThrowsDoesNotLoopOrEscape) {
    Log::SetStderr(false);
    int calls = 0;
    const int echo = Log::AddSink([&](const LogLine& line) {
        ++calls;
        // Logging from inside a sink still produces a line, but that line isn't handed back to the
        // sink. Otherwise each echo would cause another.
        Log::Info("echo of " + line.text);
    });
    const int thrower = Log::AddSink([](const LogLine&) { throw std::runtime_error("sink fault"); });
    LogCapture capture;
    EXPECT_NO_THROW(Log::Info("ping"));
    Log::RemoveSink(echo);
    Log::RemoveSink(thrower);
    // One call for "ping" and none for the echo or for the report of the other sink's exception.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(capture.Contains("echo of ping"));
    EXPECT_TRUE(capture.Contains("log sink threw: sink fault"));
}

TEST_F(LogTest, ConcurrentWritersNeverInterleaveLines) {
    const auto file = dir.Path() / "threads.log";
    Log::SetStderr(false);
    Log::SetFile(file);
    constexpr int kThreads = 6;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    // Closing writes out the rest of the buffer. These are info lines, which don't force a flush,
    // so reading earlier could miss the last ones. The threads are joined first so that no line
    // arrives after the close.
    Log::SetFile({});
    std::istringstream lines(ReadAll(file));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Two writers mixed within a line would break the prefix here or the " line " part below;
        // a lost or split line shows up in the total of 6 * 300 = 1800.
        ASSERT_EQ(line.rfind("[info] thread ", 0), 0u) << line;
        ASSERT_NE(line.find(" line "), std::string::npos) << line;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(LogTest, InfoLinesWaitInTheBufferAndAWarningWritesThemOutInOrder) {
    const auto file = dir.Path() / "buffered.log";
    Log::SetStderr(false);
    Log::SetFile(file);
    Log::Debug("a detail");
    Log::Info("a step");
    EXPECT_EQ(ReadAll(file), "") << "a burst of info lines is not a write call per line";
    Log::Warning("a problem");
    // The warning takes the waiting info line out with it, so the file keeps the order of the
    // calls. The debug line was filtered before it reached the buffer.
    EXPECT_EQ(ReadAll(file), "[info] a step\n[warning] a problem\n");
    Log::Error("a failure");
    EXPECT_EQ(ReadAll(file), "[info] a step\n[warning] a problem\n[error] a failure\n");
}

TEST_F(LogTest, FlushAndCloseWriteOutBufferedLines) {
    const auto file = dir.Path() / "closed.log";
    Log::SetStderr(false);
    Log::SetFile(file);
    Log::Info("before flush");
    Log::Flush();
    EXPECT_EQ(ReadAll(file), "[info] before flush\n");
    Log::Info("before close");
    Log::SetFile({});
    EXPECT_EQ(ReadAll(file), "[info] before flush\n[info] before close\n");
    // Both flush calls must cope with a closed file, since they can be made at a time when none is
    // set.
    Log::Flush();  // nothing open: harmless
    Log::FlushIfDue();
}

TEST_F(LogTest, BufferedLinesReachTheFileWithinTheFlushInterval) {
    const auto file = dir.Path() / "interval.log";
    Log::SetStderr(false);
    Log::SetFile(file);
    Log::Info("waiting");
    Log::FlushIfDue();
    EXPECT_EQ(ReadAll(file), "") << "not due yet";
    // Sleeping 50 ms beyond the interval makes sure the flush is due when it is asked for.
    std::this_thread::sleep_for(Log::kFlushInterval + std::chrono::milliseconds(50));
    Log::FlushIfDue();
    EXPECT_EQ(ReadAll(file), "[info] waiting\n");
    // A line written once the interval has passed goes out with itself.
    Log::Info("quiet");
    std::this_thread::sleep_for(Log::kFlushInterval + std::chrono::milliseconds(50));
    // No flush call is needed here: writing a line checks the interval too, so "late" carries the
    // waiting "quiet" out with it.
    Log::Info("late");
    EXPECT_EQ(ReadAll(file), "[info] waiting\n[info] quiet\n[info] late\n");
}

}  // namespace
}  // namespace engine
