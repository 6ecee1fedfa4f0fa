// The cache buster: the clock term's saturation, the 32-bit wrap of the sum, and generators of
// its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "EngineFixture.h"
#include "platform/core/Random.h"
#include "services/backend/CacheBuster.h"

using Nembra::OrvDigital::CacheBuster;

namespace {

// The cache buster keeps its last clock term and its generators between calls, so they are reset
// after each test, before the engine goes down.
class CacheBusterTest : public EngineTest {
  protected:
    void TearDown() override {
        CacheBuster::ResetForTests();
        EngineTest::TearDown();
    }
};

TEST_F(CacheBusterTest, ClockTermSaturation) {
    const double inf = std::numeric_limits<double>::infinity();
    // Finite values are cut toward zero, so 1234.9 gives 1234 and -0.5 gives 0, and too large ones
    // stop at the maximum. Positive infinity is the exception: it gives the minimum, as negative
    // infinity does.
    const std::pair<double, int32_t> cases[] = {
        {1.7e12, INT32_MAX},  // any present-day clock
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {-1e300, INT32_MIN},
        {std::nan(""), 0},
        {0.0, 0},
        {-1.0, -1},
        {-0.5, 0},
        {1234.9, 1234},
    };
    for (const auto& [ms, expected] : cases) EXPECT_EQ(CacheBuster::ClockTerm(ms), expected) << ms;
}

TEST_F(CacheBusterTest, SumWrapsAroundIn32Bits) {
    struct Case {
        int32_t ms, a, b, expected;
    };
    // The sum is taken modulo 2^32 and read as signed. In the first case 6442450941 - 4294967296 =
    // 2147483645; in the second, one past the maximum lands on the minimum.
    const Case cases[] = {
        {INT32_MAX, INT32_MAX, INT32_MAX, 2147483645},  // 3 * (2^31 - 1) mod 2^32
        {INT32_MAX, 1, 0, INT32_MIN},
        {INT32_MAX, 2147483646, 2147483646, 2147483643},
        {INT32_MIN, 0, 0, INT32_MIN},
        {INT32_MIN, -1, 0, INT32_MAX},
        {INT32_MIN, INT32_MIN, 5, 5},
        {-1, 1, 0, 0},
        {100, 20, 3, 123},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CacheBuster::Combine(c.ms, c.a, c.b), c.expected) << c.ms << " + " << c.a << " + " << c.b;
}

TEST_F(CacheBusterTest, NumberKeepsItsClockTermAndVaries) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        // The clock term is the same on each pass, so differing texts can come only from the
        // random terms.
        const std::string text = CacheBuster::At(1.7e12);
        EXPECT_EQ(CacheBuster::ms(), INT32_MAX);
        const long long value = std::stoll(text);
        EXPECT_GE(value, INT32_MIN);
        EXPECT_LE(value, INT32_MAX);
        // Printing the parsed value again must give the same text, which rules out a plus sign,
        // leading zeros and trailing characters.
        EXPECT_EQ(std::to_string(value), text);
        seen.insert(text);
    }
    // At least 16 of 20 must differ, which leaves room for a chance repeat.
    EXPECT_GT(seen.size(), 15u);
    CacheBuster::At(std::numeric_limits<double>::infinity());
    EXPECT_EQ(CacheBuster::ms(), INT32_MIN);
}

TEST_F(CacheBusterTest, LeavesTheGamesSeededSequenceAlone) {
    engine::Random::InitState(42);
    const float expected[] = {engine::Random::Value(), engine::Random::Value()};
    engine::Random::InitState(42);
    // Dropping the generators forces the next call to create them, the moment when a draw from the
    // game's generator would shift its sequence.
    CacheBuster::ResetForTests();
    CacheBuster::GetRandomCB();  // first use: creates its generators
    CacheBuster::GetRandomCB();
    EXPECT_EQ(engine::Random::Value(), expected[0]);
    EXPECT_EQ(engine::Random::Value(), expected[1]);
}

}  // namespace
