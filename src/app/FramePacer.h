// Paces the window's frames to the display's refresh rate. Where the driver waits for the
// display on each swap, that is all; where it does not (software GL, a driver ignoring the swap
// interval), frames come much faster than the display shows them and the pacer sleeps to the
// next frame time instead, so the game does not burn cores on frames nobody sees.
#pragma once
#include <chrono>
#include <optional>

namespace tumbleguard {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kDefaultHz = 60.0;
    // Frames shorter than this part of the period do not come from a display that waits.
    static constexpr double kShortFrame = 0.5;
    static constexpr int kProbeFrames = 30;
    static constexpr int kShortFramesForNoVsync = 10;

    // refreshHz at or below 0 (unknown): 60 Hz. vsync: the driver was asked to wait on swaps.
    FramePacer(double refreshHz, bool vsync);

    // After a frame was shown at `now`: when the next frame should start, or nothing when it
    // may start at once (the swap waited already, or the frame was late).
    std::optional<Clock::time_point> AfterPresent(Clock::time_point now);
    bool sleeping() const { return !trustVsync_; }
    Clock::duration period() const { return period_; }

  private:
    Clock::duration period_;
    bool trustVsync_;
    std::optional<Clock::time_point> last_;  // the previous frame's present
    Clock::time_point deadline_{};
    int probed_ = 0, shortFrames_ = 0;
};

}  // namespace tumbleguard
