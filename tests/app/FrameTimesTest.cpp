// The frame-time figures of the autoplay summary: exact worst frame, percentiles by nearest rank
// read from buckets at most 2% wide, and no memory growth with the run's length.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/FrameTimes.h"

namespace {

using tumbleguard::FrameTimes;

TEST(FrameTimes, EmptyRunReadsZero) {
    const FrameTimes times;
    EXPECT_EQ(times.WorstMs(), 0.0);
    EXPECT_EQ(times.PercentileMs(0.99), 0.0);
    EXPECT_EQ(times.SummaryFields(), "worst_frame_ms=0.000 p99_frame_ms=0.000");
}

TEST(FrameTimes, PercentileIsTheNearestRankWithinTwoPercent) {
    FrameTimes times;
    // 1..100 ms in an order that is not sorted: p99 is the 99th value, p50 the 50th.
    for (int i = 0; i < 100; ++i) times.Add(((i * 37) % 100 + 1) / 1000.0);
    EXPECT_EQ(times.Count(), 100u);
    EXPECT_DOUBLE_EQ(times.WorstMs(), 100.0);
    struct Case {
        double fraction, exactMs;
    };
    for (Case c : {Case{0.99, 99.0}, Case{0.5, 50.0}, Case{0.01, 1.0}, Case{1.0, 100.0}, Case{0.0, 1.0}}) {
        const double p = times.PercentileMs(c.fraction);
        EXPECT_GE(p, c.exactMs * (1 - 1e-9)) << c.fraction;
        EXPECT_LE(p, c.exactMs * 1.02) << c.fraction;
    }
}

TEST(FrameTimes, OneSlowFrameInAHundredStaysOutOfP99) {
    // 99 frames of 1 ms and one of 50 ms: the one is the worst, but 99% of frames took 1 ms.
    FrameTimes times;
    for (int i = 0; i < 99; ++i) times.Add(0.001);
    times.Add(0.050);
    EXPECT_DOUBLE_EQ(times.WorstMs(), 50.0);
    EXPECT_LE(times.PercentileMs(0.99), 1.02);
    times.Add(0.050);  // two in 101: p99 is now a slow one
    EXPECT_DOUBLE_EQ(times.PercentileMs(0.99), 50.0);
}

TEST(FrameTimes, ValuesOutsideTheBucketsStayExactAtTheEnds) {
    struct Case {
        double seconds, worstMs;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Shorter than the first bucket, longer than the last, and what a clock never gives.
    for (Case c : {Case{1e-9, 1e-6}, Case{0.0, 0.0}, Case{3600.0, 3.6e6}, Case{-1.0, 0.0}, Case{nan, 0.0}}) {
        FrameTimes times;
        times.Add(c.seconds);
        EXPECT_DOUBLE_EQ(times.WorstMs(), c.worstMs) << c.seconds;
        EXPECT_DOUBLE_EQ(times.PercentileMs(0.99), c.worstMs) << c.seconds;
    }
}

}  // namespace
