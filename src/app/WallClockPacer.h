// Keeps headless steps to the wall clock while something plays in real time (a video stream):
// the stream's position and the game's real seconds must agree, though a headless step takes far
// less than its length. Steps that fall behind run at once until they are back on time; after a
// stall longer than kMaxBehindSeconds the schedule starts afresh rather than racing to catch up.
#pragma once
#include <chrono>
#include <optional>

namespace tumbleguard {

class WallClockPacer {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kMaxBehindSeconds = 0.25;

    explicit WallClockPacer(double stepSeconds);

    // After a step that ended at `now`: when the next may start. The first paced step sets the
    // schedule going.
    Clock::time_point AfterStep(Clock::time_point now);
    // Nothing plays: steps run free, and the next paced one starts a new schedule.
    void Stop() { next_.reset(); }
    bool pacing() const { return next_.has_value(); }

  private:
    Clock::duration step_;
    std::optional<Clock::time_point> next_;
};

}  // namespace tumbleguard
