// Engine log: one line per call to stderr, an optional file and registered sinks.
// LogCapture lets tests see every line, whatever the minimum level. The file gets warnings and
// errors at once; debug and info lines are buffered and reach it within a second, or sooner
// with the next warning, a Flush or the file's close.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    static void Debug(std::string_view text);
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Opens (truncating) the log file; an empty path closes it, writing out what it buffered.
    static void SetFile(const std::filesystem::path& file);
    // Writes out the file's buffered lines.
    static void Flush();
    // Flushes when lines have waited for kFlushInterval; the engine calls it every frame.
    static void FlushIfDue();
    static constexpr std::chrono::milliseconds kFlushInterval{1000};
    static void SetStderr(bool on);
    // Lines below this level stay off stderr but still reach the file and sinks: a game's
    // terminal shows warnings and errors while its info lines go to the log file.
    static void SetStderrMinLevel(LogLevel level);
    // Lines below this level are dropped from stderr, the file and sinks; captures still see them.
    static void SetMinLevel(LogLevel level);

    // Sinks are called after the line is written, outside the log lock; a sink may log, but
    // lines it writes are not fed back to sinks. Returns a token for RemoveSink (0 if sink is empty).
    static int AddSink(std::function<void(const LogLine&)> sink);
    static void RemoveSink(int token);
};

// While alive, records every line of every level; captures may be nested and each sees all lines.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Read from the thread that logs, or after other writers are done.
    const std::vector<LogLine>& Lines() const { return lines; }
    bool Contains(std::string_view substring) const;
    size_t Count(std::string_view substring) const;
    void Clear();

  private:
    friend class Log;
    std::vector<LogLine> lines;
};

}  // namespace engine
