// Wall-clock pacing of headless steps.
#include "app/WallClockPacer.h"

#include <algorithm>

namespace tumbleguard {

// Deadlines are chained from the previous one, not from `now`, so small delays are made up; a
// negative step length counts as zero.
WallClockPacer::WallClockPacer(double stepSeconds)
    : step_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(std::max(stepSeconds, 0.0)))) {}

WallClockPacer::Clock::time_point WallClockPacer::AfterStep(Clock::time_point now) {
    const auto maxBehind =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kMaxBehindSeconds));
    // A deadline 0.3 s past restarts from `now`; one 0.1 s past only advances a step.
    if (!next_ || *next_ + maxBehind < now)
        next_ = now + step_;
    else
        *next_ += step_;
    return *next_;
}

}  // namespace tumbleguard
