// Frame pacing of the window: trust a waiting swap, otherwise sleep to a steady schedule.
#include "app/FramePacer.h"

#include <cmath>

namespace tumbleguard {

FramePacer::FramePacer(double refreshHz, bool vsync)
    : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
          1.0 / (std::isfinite(refreshHz) && refreshHz > 0.0 ? refreshHz : kDefaultHz)))),
      trustVsync_(vsync) {}

std::optional<FramePacer::Clock::time_point> FramePacer::AfterPresent(Clock::time_point now) {
    const std::optional<Clock::time_point> previous = last_;
    last_ = now;
    if (trustVsync_) {
        if (!previous) return std::nullopt;
        // A window of frames: a swap that waits for the display makes few of them short.
        shortFrames_ += (now - *previous) < period_ * kShortFrame;
        if (++probed_ >= kProbeFrames) {
            if (shortFrames_ >= kShortFramesForNoVsync) {
                trustVsync_ = false;
                deadline_ = now;
            }
            probed_ = shortFrames_ = 0;
        }
        if (trustVsync_) return std::nullopt;
    }
    if (!previous && deadline_ == Clock::time_point{}) deadline_ = now;
    deadline_ += period_;
    // More than a frame late (a stall): start a new schedule from now instead of rushing frames.
    if (deadline_ < now - period_) deadline_ = now;
    if (deadline_ <= now) return std::nullopt;
    return deadline_;
}

}  // namespace tumbleguard
