// Per-path failure modes a test sets to see how the game copes with a broken backend.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace dev_backend {

enum class FaultKind { kNone, kDown, kStatus, kGarbage, kTruncated, kSlow, kHang };

struct FaultMode {
    FaultKind kind = FaultKind::kNone;
    int status = 0;   // kStatus: the 4xx/5xx code answered
    int delayMs = 0;  // kSlow: the wait before the normal answer
};

struct FaultSetting {
    std::string path;
    FaultMode mode;
};

inline constexpr int kMaxSlowMs = 600'000;
inline constexpr std::size_t kMaxFaultPaths = 64;
inline constexpr std::size_t kMaxFaultPathLength = 256;

// "none", "down", "status=NNN", "garbage", "truncated", "slow=MS", "hang".
std::optional<FaultMode> ParseFaultMode(std::string_view text);
// "*" or an absolute path of visible characters, bounded in length.
bool IsValidFaultPath(std::string_view path);
// "PATH=MODE" as the command line gives it (the first '=' splits: modes may hold one too).
std::optional<FaultSetting> ParseFaultArgument(std::string_view text);
std::string DescribeFaultMode(const FaultMode& mode);

class FaultTable {
  public:
    // A mode of kNone clears the path. False when the table is full.
    bool Set(const std::string& path, const FaultMode& mode);
    // The mode of the most specific entry: the path itself, a parent path, then "*".
    FaultMode Lookup(std::string_view path) const;
    // "*" down means the main listener takes no connections at all.
    bool AllDown() const;

    // Waits up to ms; false when the wait was cut short by Release (the server is stopping).
    bool Sleep(int ms);
    // Blocks until Release.
    void Hang();
    // Frees every waiting handler and makes later waits return at once.
    void Release();

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
    std::map<std::string, FaultMode, std::less<>> modes_;
};

}  // namespace dev_backend
