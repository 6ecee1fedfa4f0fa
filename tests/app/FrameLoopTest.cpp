// The window's frame loop: real time becomes whole fixed steps, a stall runs a few and drops
// the rest, and frames are paced to the display unless the swap itself waits.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "app/FixedStepClock.h"
#include "app/FramePacer.h"

namespace {

using tumbleguard::FixedStepClock;
using tumbleguard::FramePacer;
using Clock = FramePacer::Clock;
using std::chrono::microseconds;

constexpr double kStep = 1.0 / 60.0;

TEST(FixedStepClock, RunsTheStepsRealTimeMakesDueAtAnyFrameRate) {
    // Ten real seconds at each rate come to the same 600 steps (the first frame's step included).
    for (double fps : {30.0, 60.0, 144.0, 240.0, 47.0}) {
        FixedStepClock clock(kStep);
        int steps = clock.Advance(0.0);
        EXPECT_EQ(steps, 1) << "first frame at " << fps;
        const int frames = static_cast<int>(std::lround(10.0 * fps));
        for (int i = 0; i < frames; ++i) steps += clock.Advance(10.0 / frames);
        EXPECT_NEAR(steps, 601, 1) << fps << " fps";
        EXPECT_EQ(clock.droppedSteps(), 0) << fps << " fps";
    }
}

TEST(FixedStepClock, AStallRunsAFewStepsAndDropsTheRest) {
    FixedStepClock clock(kStep);
    clock.Advance(0.0);
    EXPECT_EQ(clock.Advance(2.0), FixedStepClock::kMaxStepsPerFrame);
    EXPECT_EQ(clock.droppedSteps(), 120 - FixedStepClock::kMaxStepsPerFrame);
    // Nothing owed is left over for the next frames: they run at the normal rate again.
    EXPECT_LT(clock.bankedSeconds(), kStep);
    EXPECT_EQ(clock.Advance(kStep * 1.01), 1);
}

TEST(FixedStepClock, BadClockReadingsAddNothing) {
    for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        FixedStepClock clock(kStep);
        clock.Advance(0.0);
        EXPECT_EQ(clock.Advance(bad), 0) << bad;
        EXPECT_EQ(clock.droppedSteps(), 0) << bad;
    }
}

TEST(FramePacer, WithoutVsyncFramesAreSpacedOnePeriodApart) {
    FramePacer pacer(60.0, false);
    const Clock::time_point t0 = Clock::now();
    Clock::time_point now = t0;
    Clock::time_point last{};
    for (int i = 0; i < 10; ++i) {
        // A frame that takes 2 ms is told to wait for the rest of its period.
        const auto next = pacer.AfterPresent(now);
        ASSERT_TRUE(next) << i;
        if (i > 0) {
            EXPECT_EQ(*next - last, pacer.period()) << i;
        }
        last = *next;
        now = *next + microseconds(2000);
    }
    EXPECT_NEAR(std::chrono::duration<double>(last - t0).count(), 10.0 / 60.0, 1e-6);
}

TEST(FramePacer, AStallStartsANewScheduleInsteadOfRushing) {
    FramePacer pacer(60.0, false);
    Clock::time_point now = Clock::now();
    pacer.AfterPresent(now);
    now += std::chrono::milliseconds(500);
    EXPECT_FALSE(pacer.AfterPresent(now));  // late: the next frame starts at once
    const auto next = pacer.AfterPresent(now + microseconds(1000));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, now + pacer.period());
}

TEST(FramePacer, TrustsAWaitingSwapAndSleepsWhenTheSwapDoesNotWait) {
    struct Case {
        const char* what;
        double frameMs;
        bool sleepsAfterProbe;
    };
    for (const Case c : {Case{"swap waits for the display", 16.7, false}, Case{"slow frames", 40.0, false},
                         Case{"swap returns at once", 3.0, true}}) {
        FramePacer pacer(60.0, true);
        Clock::time_point now = Clock::now();
        // The first frame has nothing to measure; the next kProbeFrames decide.
        for (int i = 0; i < FramePacer::kProbeFrames; ++i) {
            EXPECT_FALSE(pacer.AfterPresent(now)) << c.what << " frame " << i;
            now += microseconds(static_cast<int64_t>(c.frameMs * 1000));
        }
        EXPECT_FALSE(pacer.sleeping()) << c.what;
        EXPECT_EQ(pacer.AfterPresent(now).has_value(), c.sleepsAfterProbe) << c.what;
        EXPECT_EQ(pacer.sleeping(), c.sleepsAfterProbe) << c.what;
    }
}

TEST(FramePacer, UnknownRefreshRateMeansSixtyHertz) {
    for (double hz : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(FramePacer(hz, false).period(), FramePacer(60.0, false).period()) << hz;
    EXPECT_LT(FramePacer(144.0, false).period(), FramePacer(60.0, false).period());
}

}  // namespace
