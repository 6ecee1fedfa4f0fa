/*
 * Turns fault texts into modes, keeps one mode per path, and gives handlers waits that can be cut
 * short. A single mutex guards both the map and the release flag; the waits give it up while they
 * block, so Set and Lookup go on working. Release is final: nothing sets the flag back, so later
 * waits return at once.
 */
#include "dev_backend/FaultTable.h"

#include <chrono>

#include "dev_backend/FormFields.h"

namespace dev_backend {

namespace {

constexpr std::string_view kStatusPrefix = "status=";
constexpr std::string_view kSlowPrefix = "slow=";

}  // namespace

// Nullopt means the text is wrong, while "none" is a valid mode that Set takes as a request to
// clear.
std::optional<FaultMode> ParseFaultMode(std::string_view text) {
    FaultMode mode;
    if (text == "none") return mode;
    if (text == "down")
        mode.kind = FaultKind::kDown;
    else if (text == "garbage")
        mode.kind = FaultKind::kGarbage;
    else if (text == "truncated")
        mode.kind = FaultKind::kTruncated;
    else if (text == "hang")
        mode.kind = FaultKind::kHang;
    else if (text.starts_with(kStatusPrefix)) {
        auto code = ParseInt32(text.substr(kStatusPrefix.size()));
        // "status=503" leaves "503" and passes; "status=200" is refused, as only error codes count
        // as faults.
        if (!code || *code < 400 || *code > 599) return std::nullopt;
        mode.kind = FaultKind::kStatus;
        mode.status = *code;
    } else if (text.starts_with(kSlowPrefix)) {
        auto ms = ParseInt32(text.substr(kSlowPrefix.size()));
        if (!ms || *ms < 0 || *ms > kMaxSlowMs) return std::nullopt;
        mode.kind = FaultKind::kSlow;
        mode.delayMs = *ms;
    } else {
        return std::nullopt;
    }
    return mode;
}

bool IsValidFaultPath(std::string_view path) {
    if (path == "*") return true;
    if (path.empty() || path.front() != '/' || path.size() > kMaxFaultPathLength) return false;
    for (char c : path)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

std::optional<FaultSetting> ParseFaultArgument(std::string_view text) {
    // "/a=status=503" splits into "/a" and "status=503", so a path containing '=' cannot be given
    // this way.
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const auto path = text.substr(0, eq);
    if (!IsValidFaultPath(path)) return std::nullopt;
    auto mode = ParseFaultMode(text.substr(eq + 1));
    if (!mode) return std::nullopt;
    return FaultSetting{std::string(path), *mode};
}

// Gives the form that ParseFaultMode reads, so a described mode can be parsed back; keep the two
// in step.
std::string DescribeFaultMode(const FaultMode& mode) {
    switch (mode.kind) {
        case FaultKind::kNone:
            return "none";
        case FaultKind::kDown:
            return "down";
        case FaultKind::kStatus:
            return "status=" + std::to_string(mode.status);
        case FaultKind::kGarbage:
            return "garbage";
        case FaultKind::kTruncated:
            return "truncated";
        case FaultKind::kSlow:
            return "slow=" + std::to_string(mode.delayMs);
        case FaultKind::kHang:
            return "hang";
    }
    return "none";
}

bool FaultTable::Set(const std::string& path, const FaultMode& mode) {
    std::lock_guard lock(mutex_);
    if (mode.kind == FaultKind::kNone) {
        modes_.erase(path);
        return true;
    }
    // A full table refuses only new paths; an existing entry can still be changed.
    if (modes_.size() >= kMaxFaultPaths && !modes_.contains(path)) return false;
    modes_[path] = mode;
    return true;
}

FaultMode FaultTable::Lookup(std::string_view path) const {
    std::lock_guard lock(mutex_);
    // The path itself, then each parent: "/video_games/topscore" covers ".../topscore/5".
    std::string_view candidate = path;
    // "/video_games/topscore/5" is tried whole, then as "/video_games/topscore", then
    // "/video_games". The slash at position 0 ends the walk, so an entry for "/" covers that one
    // path and not everything below it.
    while (!candidate.empty()) {
        if (auto it = modes_.find(candidate); it != modes_.end()) return it->second;
        const auto slash = candidate.rfind('/');
        if (slash == 0 || slash == std::string_view::npos) break;
        candidate = candidate.substr(0, slash);
    }
    if (auto it = modes_.find(std::string_view("*")); it != modes_.end()) return it->second;
    return {};
}

bool FaultTable::AllDown() const {
    std::lock_guard lock(mutex_);
    auto it = modes_.find(std::string_view("*"));
    return it != modes_.end() && it->second.kind == FaultKind::kDown;
}

bool FaultTable::Sleep(int ms) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value: true means released, hence the negation. The
    // predicate also ignores spurious wakeups.
    return !released_cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return released_; });
}

void FaultTable::Hang() {
    std::unique_lock lock(mutex_);
    released_cv_.wait(lock, [&] { return released_; });
}

void FaultTable::Release() {
    {
        // Setting the flag under the lock keeps a waiter from testing it, missing the notification
        // and then sleeping on.
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    released_cv_.notify_all();
}

}  // namespace dev_backend
