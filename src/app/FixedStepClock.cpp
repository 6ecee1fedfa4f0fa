// The accumulator of the window's frame loop.
#include "app/FixedStepClock.h"

#include <cmath>

namespace tumbleguard {

int FixedStepClock::Advance(double realSeconds) {
    // A clock read backwards or garbage adds nothing rather than a huge or negative amount.
    if (std::isfinite(realSeconds) && realSeconds > 0.0) banked_ += realSeconds;
    const double due = std::floor(banked_ / step_);
    if (due > kMaxStepsPerFrame) {
        dropped_ += static_cast<int64_t>(due) - kMaxStepsPerFrame;
        banked_ -= due * step_;  // the fraction of a step stays
        return kMaxStepsPerFrame;
    }
    banked_ -= due * step_;
    return static_cast<int>(due);
}

}  // namespace tumbleguard
