// Local analytics: the check opens the events file once, answers come a frame later, and each
// event is one flushed line. Everything stays on the main thread.
#include "platform/analytics/Analytics.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <system_error>

#include "platform/analytics/EventLogFile.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/json/Json.h"
#include "platform/ui/Utf8.h"

namespace engine {
namespace {

// The status is taken when the question is asked, so the answer describes the folder as it was
// then, not at delivery.
struct PendingAnswer {
    std::function<void(DependencyStatus)> done;
    DependencyStatus status;
};

std::vector<PendingAnswer>& Pending() {
    static std::vector<PendingAnswer> pending;
    return pending;
}

EventLogFile& File() {
    static EventLogFile file;
    return file;
}

bool failed = false;  // a write failed this run: no more attempts, one warning told it

// Tests by really opening the events file for appending: recorded lines stay, a missing file is
// created empty, and the probe's destructor closes it on return.
DependencyStatus CheckFolder() {
    const std::filesystem::path& dir = Application::dataPath;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return DependencyStatus::UnavailableMissing;
    EventLogFile probe;
    if (!probe.Open(Analytics::EventsFile(), Analytics::kDefaultMaxFileBytes, nullptr))
        return DependencyStatus::UnavailablePermission;
    return DependencyStatus::Available;
}

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // A four-digit year gives 20 characters plus the terminator, well within the buffer.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

std::string Bounded(std::string_view text, size_t maxChars) {
    return Utf8::Truncate(text, static_cast<int>(maxChars));
}

}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "UnavailableOther";
}

std::filesystem::path Analytics::EventsFile() {
    return Application::dataPath / "analytics.jsonl";
}

void Analytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    Pending().push_back({std::move(done), CheckFolder()});
}

// Turning collection on opens nothing; the next LogEvent does. It does not clear an earlier
// failure either: only Reset does that.
void Analytics::SetAnalyticsCollectionEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) File().Close();
}

void Analytics::LogEvent(std::string_view name, const AnalyticsParams& params) {
    if (!enabled_ || failed) return;
    std::string error;
    // The size bound is handed over here, so a new SetMaxFileBytes value counts from the next
    // opening, not for a file already open.
    if (!File().isOpen() && !File().Open(EventsFile(), maxFileBytes_, &error)) {
        failed = true;
        Log::Warning("analytics: events are not recorded: " + error);
        return;
    }
    Json line = Json::object();
    line["time"] = UtcNow();
    line["event"] = Bounded(name, kMaxNameChars);
    size_t count = 0;
    for (const auto& [key, value] : params) {
        // Counts entries before writing them: with a limit of 16, the 17th ends the loop and the
        // first 16 are kept.
        if (++count > kMaxParams) break;
        const std::string k = Bounded(key, kMaxNameChars);
        if (const auto* n = std::get_if<int64_t>(&value))
            line[k] = *n;
        else
            line[k] = Bounded(std::get<std::string>(value), kMaxValueChars);
    }
    // Indent -1 keeps the object on one line, and line breaks inside strings are escaped, so one
    // event stays one line of the file. The replace handler substitutes malformed UTF-8 where the
    // default would throw.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Any refusal by Append ends recording until Reset, including a line larger than the whole
    // bound.
    if (!File().Append(text, &error)) {
        failed = true;
        Log::Warning("analytics: events are no longer recorded: " + error);
    }
}

void Analytics::Poll() {
    if (Pending().empty()) return;
    // Answers may ask again; those wait for the next frame.
    std::vector<PendingAnswer> due;
    // The swap empties the shared list before any callback runs, so a callback that asks again
    // cannot invalidate the loop.
    due.swap(Pending());
    for (PendingAnswer& answer : due)
        if (answer.done) answer.done(answer.status);
}

// Drops waiting answers without calling them and lifts the failure latch, so recording can start
// afresh once collection is enabled again.
void Analytics::Reset() {
    Pending().clear();
    File().Close();
    enabled_ = false;
    failed = false;
    maxFileBytes_ = kDefaultMaxFileBytes;
}

}  // namespace engine
