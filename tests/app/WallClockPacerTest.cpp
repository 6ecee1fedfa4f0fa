// Headless steps kept to the wall clock while a video plays: one step length apart, late steps
// catching up, a long stall starting the schedule afresh.
#include <gtest/gtest.h>

#include <chrono>

#include "app/WallClockPacer.h"

namespace {

using tumbleguard::WallClockPacer;
using Clock = WallClockPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr double kStep = 1.0 / 60.0;
const auto kStepUs = microseconds(16667);

TEST(WallClockPacer, QuickStepsAreSpacedOneStepApart) {
    WallClockPacer pacer(kStep);
    EXPECT_FALSE(pacer.pacing());
    const Clock::time_point t0 = Clock::now();
    Clock::time_point now = t0;
    for (int i = 1; i <= 120; ++i) {
        now = pacer.AfterStep(now + microseconds(300));  // the step's own work, then the wait
        EXPECT_NEAR(std::chrono::duration<double>(now - t0).count(), i * kStep + 300e-6, 1e-4) << i;
    }
    // 120 steps are two real seconds, not 120 times the work.
    EXPECT_NEAR(std::chrono::duration<double>(now - t0).count(), 2.0, 0.01);
    EXPECT_TRUE(pacer.pacing());
}

TEST(WallClockPacer, LateStepsCatchUpAndALongStallStartsAfresh) {
    WallClockPacer pacer(kStep);
    const Clock::time_point t0 = Clock::now();
    Clock::time_point due = pacer.AfterStep(t0);
    // Two and a half steps' time lost: the next two are due at once, then the schedule holds.
    const Clock::time_point late = due + kStepUs * 5 / 2;
    int immediate = 0;
    Clock::time_point next;
    while ((next = pacer.AfterStep(late)) < late) ++immediate;
    EXPECT_EQ(immediate, 2);
    EXPECT_LT(next - late, kStepUs) << "back on schedule";

    // A second's stall is not raced through: the schedule restarts from it.
    const Clock::time_point stalled = next + std::chrono::seconds(1);
    const Clock::time_point restart = pacer.AfterStep(stalled);
    EXPECT_GT(restart, stalled);
    EXPECT_NEAR(std::chrono::duration<double>(restart - stalled).count(), kStep, 1e-6);
}

TEST(WallClockPacer, StoppingStartsTheNextScheduleFromThatStep) {
    WallClockPacer pacer(kStep);
    const Clock::time_point t0 = Clock::now();
    pacer.AfterStep(t0);
    pacer.Stop();
    EXPECT_FALSE(pacer.pacing());
    // Free-running steps ran for a while; pacing again waits one step from now, not from t0.
    const Clock::time_point later = t0 + milliseconds(5);
    EXPECT_EQ(pacer.AfterStep(later) - later,
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kStep)));
}

}  // namespace
