// Random: reproducible sequences per seed, bounds of every Range form, and freedom from modulo bias.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "platform/core/Random.h"

namespace engine {
namespace {

// Reseeds the one generator state that the static Random calls share, so whatever was drawn before
// has no effect on the result. The state is left advanced by count draws, and a test that needs
// its own sequence has to seed again afterwards.
std::vector<uint32_t> Draw(uint64_t seed, int count) {
    Random::InitState(seed);
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(Random::NextU32());
    return values;
}

TEST(Random, MatchesPcg32ReferenceOutput) {
    // First outputs of the PCG32 reference demo for seed 42, stream 54: pins the algorithm itself,
    // so a port to another platform or compiler must produce exactly these.
    const std::vector<uint32_t> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                            0x83d2f293, 0xbfa4784b, 0xcbed606e};
    EXPECT_EQ(Draw(42, 6), expected);
}

TEST(Random, SameSeedReplaysAndOtherSeedsDiffer) {
    EXPECT_EQ(Draw(123456789, 64), Draw(123456789, 64));
    EXPECT_NE(Draw(1, 64), Draw(2, 64));
    Random::InitState(77);
    EXPECT_EQ(Random::Seed(), 77u);
}

TEST(Random, SeedFromOsReportsAReplayableSeed) {
    Random::SeedFromOs();
    const uint64_t seed = Random::Seed();
    // These values have to be taken before Draw runs, because Draw reseeds and so replaces the
    // state that SeedFromOs set up.
    std::vector<uint32_t> first;
    for (int i = 0; i < 16; ++i) first.push_back(Random::NextU32());
    EXPECT_EQ(Draw(seed, 16), first);
}

TEST(Random, HelpersAreDeterministicForASeed) {
    auto sample = [] {
        Random::InitState(2024);
        std::vector<double> out;
        for (int i = 0; i < 20; ++i) {
            // Interleaving the three kinds of draw makes a helper that uses up a varying amount of
            // the sequence shift everything after it. Int and float both widen to double without
            // rounding, so the comparison below is exact.
            out.push_back(Random::Range(-50, 50));
            out.push_back(Random::Range(-1.f, 1.f));
            out.push_back(Random::Value());
        }
        return out;
    };
    EXPECT_EQ(sample(), sample());
}

struct IntRangeCase {
    int min;
    int max;
};

TEST(Random, IntRangeStaysInBounds) {
    // The upper bound is exclusive: {0, 1} can only give 0. For {INT_MIN, INT_MAX} the span is
    // 2^32 - 1, which does not fit in an int.
    const IntRangeCase cases[] = {
        {0, 1},       {-3, 4},      {INT_MIN, INT_MAX},        {INT_MIN, INT_MIN + 1}, {INT_MAX - 1, INT_MAX},
        {INT_MIN, 0}, {0, INT_MAX}, {-1000000007, 1000000007},
    };
    Random::InitState(9);
    for (const IntRangeCase& c : cases) {
        for (int i = 0; i < 20000; ++i) {
            const int value = Random::Range(c.min, c.max);
            ASSERT_GE(value, c.min) << c.min << ".." << c.max;
            ASSERT_LT(value, c.max) << c.min << ".." << c.max;
        }
    }
}

TEST(Random, IntRangeWithEmptyOrInvertedBoundsReturnsMin) {
    const IntRangeCase cases[] = {{5, 5}, {5, 4}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {0, INT_MIN}};
    // No seed is set, since the answer does not depend on the sequence: {5, 4} gives 5 and
    // {INT_MAX, INT_MIN} gives INT_MAX.
    for (const IntRangeCase& c : cases) EXPECT_EQ(Random::Range(c.min, c.max), c.min);
}

TEST(Random, IntRangeReachesEveryValueOfASmallRange) {
    Random::InitState(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(-3, 4));
    EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2, 3}));
}

TEST(Random, FullIntRangeCoversBothSigns) {
    Random::InitState(11);
    int negative = 0;
    for (int i = 0; i < 10000; ++i) negative += Random::Range(INT_MIN, INT_MAX) < 0 ? 1 : 0;
    // The standard deviation here is 50, so the tolerance is six of them.
    EXPECT_NEAR(negative, 5000, 300);
}

TEST(Random, IntRangeHasNoModuloBias) {
    // A span of 3 * 2^30: "NextU32() % span" would land in the first third half the time.
    constexpr int kMin = INT_MIN;
    // The sum is done in long long because 3 * 2^30 = 3221225472 is too big for an int; the
    // result, 2^30, fits again.
    constexpr int kMax = static_cast<int>(INT_MIN + 3LL * (1 << 30));
    constexpr int kFirstThirdEnd = INT_MIN + (1 << 30);
    Random::InitState(5);
    constexpr int kDraws = 90000;
    int firstThird = 0;
    for (int i = 0; i < kDraws; ++i) firstThird += Random::Range(kMin, kMax) < kFirstThirdEnd ? 1 : 0;
    // An even spread gives 30000 with a standard deviation of about 141, while the biased method
    // would give about 45000, far outside the tolerance.
    EXPECT_NEAR(firstThird, kDraws / 3, 900);
}

TEST(Random, SmallIntRangeIsEvenlySpread) {
    Random::InitState(8);
    constexpr int kDraws = 60000;
    int counts[6] = {};
    for (int i = 0; i < kDraws; ++i) ++counts[Random::Range(0, 6)];
    for (int count : counts) EXPECT_NEAR(count, kDraws / 6, 500);
}

TEST(Random, ValueStaysInUnitIntervalAndSpreads) {
    Random::InitState(21);
    double sum = 0;
    for (int i = 0; i < 50000; ++i) {
        const float value = Random::Value();
        ASSERT_GE(value, 0.f);
        // Unlike the integer range, the upper end is allowed here: exactly 1 passes.
        ASSERT_LE(value, 1.f);
        sum += value;
    }
    EXPECT_NEAR(sum / 50000, 0.5, 0.01);
}

struct FloatRangeCase {
    float min;
    float max;
};

TEST(Random, FloatRangeStaysWithinBothBounds) {
    const FloatRangeCase cases[] = {
        {0.f, 1.f}, {-2.5f, 7.25f}, {3.f, -3.f}, {-FLT_MAX, FLT_MAX}, {1e-30f, 2e-30f}, {100.f, 100.0001f},
    };
    Random::InitState(4);
    for (const FloatRangeCase& c : cases) {
        // Inverted bounds such as {3, -3} are a valid interval for floats, whereas the int form
        // returns min for them, so the limits are sorted before checking.
        const float low = std::fmin(c.min, c.max);
        const float high = std::fmax(c.min, c.max);
        for (int i = 0; i < 5000; ++i) {
            const float value = Random::Range(c.min, c.max);
            ASSERT_TRUE(std::isfinite(value));
            ASSERT_GE(value, low) << c.min << ".." << c.max;
            ASSERT_LE(value, high) << c.min << ".." << c.max;
        }
    }
}

// In each of these cases the result is the first argument. NaN never equals itself, which is why
// that case needs isnan.
TEST(Random, FloatRangeDegenerateBounds) {
    EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(Random::Range(1.f, NAN), 1.f);
    EXPECT_TRUE(std::isnan(Random::Range(NAN, 1.f)));
    EXPECT_EQ(Random::Range(-INFINITY, INFINITY), -INFINITY);
}

}  // namespace
}  // namespace engine
