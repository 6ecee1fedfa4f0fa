// The game's analytics: a dependency check that answers asynchronously with a status, the test
// of that status, and the collection switch; then the events the game records. This desktop
// build keeps the events on the machine, as JSON lines in analytics.jsonl of the data folder
// (bounded, with one older file kept), and sends nothing anywhere.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

enum class DependencyStatus {
    Available,
    UnavailableMissing,     // no data folder to keep the events in
    UnavailablePermission,  // the folder does not take the events file
};

const char* DependencyStatusName(DependencyStatus status);

using AnalyticsValue = std::variant<int64_t, std::string>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

class Analytics {
  public:
    static constexpr uintmax_t kDefaultMaxFileBytes = uintmax_t{10} << 20;
    // Longer names and texts are cut (in characters; malformed UTF-8 is dropped).
    static constexpr size_t kMaxNameChars = 64;
    static constexpr size_t kMaxValueChars = 256;
    static constexpr size_t kMaxParams = 16;

    // Checks that the data folder takes the events file; `done` runs on the main thread in the
    // next frame's input phase, never from inside this call.
    static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
    static bool IsAvailable(DependencyStatus status) { return status == DependencyStatus::Available; }
    // On: events are written from now on (the file opens at the first). Off: they are dropped.
    static void SetAnalyticsCollectionEnabled(bool enabled);
    static bool collectionEnabled() { return enabled_; }

    // One line {"time":..., "event": name, params...} when collection is on; nothing otherwise.
    // A write that fails turns the file off for the run with one warning; the game plays on.
    static void LogEvent(std::string_view name, const AnalyticsParams& params = {});

    static std::filesystem::path EventsFile();  // in Application::dataPath
    static void SetMaxFileBytes(uintmax_t bytes) { maxFileBytes_ = bytes; }

    // Runs the answers that are due; the engine calls it every frame.
    static void Poll();
    static void Reset();

  private:
    static inline bool enabled_ = false;
    static inline uintmax_t maxFileBytes_ = kDefaultMaxFileBytes;
};

}  // namespace engine
