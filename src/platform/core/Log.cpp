// Log write path: sanitises each line, fans it out under one lock, then calls sinks unlocked.
#include "platform/core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace engine {
namespace {

using Sink = std::function<void(const LogLine&)>;

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool unflushed = false;  // the file's buffer holds lines
    std::chrono::steady_clock::time_point lastFlush{};
    bool toStderr = true;
    LogLevel minLevel = LogLevel::Info;
    LogLevel stderrMinLevel = LogLevel::Debug;
    // Starts at 1 because AddSink returns 0 for an empty sink, so 0 never names a registered one.
    int nextToken = 1;
    std::vector<std::pair<int, std::shared_ptr<const Sink>>> sinks;
    // Not owned: each capture adds itself on construction and removes itself on destruction.
    std::vector<LogCapture*> captures;
};

// Never destroyed, so logging from other static destructors at exit stays safe.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

// Set while this thread runs sinks, so a sink that logs cannot recurse into sinks forever.
thread_local bool insideSink = false;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "info";
}

// One call must stay one line in the file, whatever the caller passed.
std::string OneLine(std::string_view text) {
    // Replaced one for one, so the length is kept: "a\r\nb" becomes "a", two spaces, "b".
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

void WriteOut(std::FILE* stream, const std::string& formatted) {
    std::fwrite(formatted.data(), 1, formatted.size(), stream);
    std::fflush(stream);
}

// Lines below a warning stay in the file's buffer (a flush per line cost a write call each, and
// a burst of a few thousand showed as a hitch); warnings and errors go out at once, with every
// line before them, and nothing waits longer than a second.
void WriteToFile(LogState& state, LogLevel level, const std::string& formatted) {
    std::fwrite(formatted.data(), 1, formatted.size(), state.file);
    const auto now = std::chrono::steady_clock::now();
    if (level >= LogLevel::Warning || now - state.lastFlush >= Log::kFlushInterval) {
        std::fflush(state.file);
        state.lastFlush = now;
        state.unflushed = false;
    } else {
        state.unflushed = true;
    }
}

void FlushFile(LogState& state) {
    if (!state.file || !state.unflushed) return;
    std::fflush(state.file);
    state.lastFlush = std::chrono::steady_clock::now();
    state.unflushed = false;
}

// Runs without the log lock, since a sink that logs re-enters Write, which takes it.
void CallSinks(const std::vector<std::shared_ptr<const Sink>>& sinks, const LogLine& line) {
    insideSink = true;
    for (const auto& sink : sinks) {
        // A faulty sink must not turn a log call into a throw at an arbitrary call site.
        // Reported while insideSink is set, so the report skips the sinks.
        try {
            (*sink)(line);
        } catch (const std::exception& ex) {
            Log::Error(std::string("log sink threw: ") + ex.what());
        } catch (...) {
            Log::Error("log sink threw a non-standard exception");
        }
    }
    // Plain false is enough: Write collects no sinks while the flag is set, so this function never
    // nests on one thread.
    insideSink = false;
}

}  // namespace

void Log::Debug(std::string_view text) {
    Write(LogLevel::Debug, text);
}
void Log::Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
void Log::Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void Log::Write(LogLevel level, std::string_view text) {
    LogLine line{level, OneLine(text)};
    std::vector<std::shared_ptr<const Sink>> sinks;
    {
        LogState& state = State();
        std::lock_guard lock(state.mutex);
        for (LogCapture* capture : state.captures) capture->lines.push_back(line);
        if (static_cast<int>(level) < static_cast<int>(state.minLevel)) return;
        const std::string formatted = std::string("[") + LevelName(level) + "] " + line.text + "\n";
        if (state.toStderr && static_cast<int>(level) >= static_cast<int>(state.stderrMinLevel))
            WriteOut(stderr, formatted);
        if (state.file) WriteToFile(state, level, formatted);
        if (!insideSink) {
            for (const auto& entry : state.sinks) sinks.push_back(entry.second);
        }
    }
    if (!sinks.empty()) CallSinks(sinks, line);
}

void Log::SetFile(const std::filesystem::path& file) {
    std::string failure;
    {
        LogState& state = State();
        std::lock_guard lock(state.mutex);
        if (state.file) std::fclose(state.file);
        state.file = nullptr;
        state.unflushed = false;
        if (file.empty()) return;
        state.file = std::fopen(file.c_str(), "w");
        if (!state.file) failure = std::strerror(errno);
        state.lastFlush = std::chrono::steady_clock::now();
    }
    if (!failure.empty()) Error("could not open log file " + file.string() + ": " + failure);
}

void Log::Flush() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    FlushFile(state);
}

void Log::FlushIfDue() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.unflushed && std::chrono::steady_clock::now() - state.lastFlush >= kFlushInterval)
        FlushFile(state);
}

void Log::SetStderr(bool on) {
    std::lock_guard lock(State().mutex);
    State().toStderr = on;
}

void Log::SetStderrMinLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().stderrMinLevel = level;
}

void Log::SetMinLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minLevel = level;
}

int Log::AddSink(std::function<void(const LogLine&)> sink) {
    // Calling an empty std::function throws, so one is never registered.
    if (!sink) return 0;
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    const int token = state.nextToken++;
    state.sinks.emplace_back(token, std::make_shared<const Sink>(std::move(sink)));
    return token;
}

void Log::RemoveSink(int token) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // An unknown token, 0 included, matches nothing and is ignored.
    std::erase_if(state.sinks, [token](const auto& entry) { return entry.first == token; });
}

LogCapture::LogCapture() {
    std::lock_guard lock(State().mutex);
    State().captures.push_back(this);
}

// Unlisting happens under the lock and before the lines member is destroyed, so no Write can
// append to a dying capture.
LogCapture::~LogCapture() {
    std::lock_guard lock(State().mutex);
    std::erase(State().captures, this);
}

// Takes no lock of its own, because Count does.
bool LogCapture::Contains(std::string_view substring) const {
    return Count(substring) > 0;
}

size_t LogCapture::Count(std::string_view substring) const {
    std::lock_guard lock(State().mutex);
    size_t count = 0;
    for (const LogLine& line : lines) {
        // Counts matching lines, not occurrences: "aa" in the single line "aaaa" adds 1.
        if (line.text.find(substring) != std::string::npos) ++count;
    }
    return count;
}

void LogCapture::Clear() {
    std::lock_guard lock(State().mutex);
    lines.clear();
}

}  // namespace engine
