// The saturating helpers at and around the int32 limits, where wrapping or a cast would be UB.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>

#include "platform/core/SafeInt.h"

namespace engine {
namespace {

// One row for the add and multiply tables. Both tests check each row with the operands swapped
// too, so a pair needs listing only once.
struct Case {
    int32_t a;
    int32_t b;
    int32_t expected;
};

TEST(SafeInt, SaturatingAddTable) {
    // Rows come in pairs around each limit: INT32_MAX - 1 plus 1 just fits, plus 2 is clamped.
    // Operands of opposite sign cannot overflow, so INT32_MAX + INT32_MIN must be exactly -1.
    const Case cases[] = {
        {0, 0, 0},
        {2, 3, 5},
        {-7, 3, -4},
        {INT32_MAX, 0, INT32_MAX},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MAX - 1, 1, INT32_MAX},
        {INT32_MAX - 1, 2, INT32_MAX},
        {INT32_MIN, 0, INT32_MIN},
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MIN, INT32_MIN, INT32_MIN},
        {INT32_MIN + 1, -1, INT32_MIN},
        {INT32_MIN + 1, -2, INT32_MIN},
        {INT32_MAX, INT32_MIN, -1},
        {INT32_MIN, INT32_MAX, -1},
        {INT32_MAX, -1, INT32_MAX - 1},
        {INT32_MIN, 1, INT32_MIN + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingAdd(c.a, c.b), c.expected) << c.a << " + " << c.b;
        EXPECT_EQ(SaturatingAdd(c.b, c.a), c.expected) << c.b << " + " << c.a;
    }
}

TEST(SafeInt, SaturatingMulTable) {
    // 2 x 1073741823 = 2147483646 fits, and one more gives 2^31, which is clamped. On the negative
    // side -2 x 1073741824 is exactly INT32_MIN and needs no clamping. The sign of the true
    // product picks the limit, so INT32_MIN squared gives INT32_MAX.
    const Case cases[] = {
        {0, INT32_MAX, 0},
        {0, INT32_MIN, 0},
        {7, -3, -21},
        {-1, INT32_MAX, -INT32_MAX},
        {-1, INT32_MIN, INT32_MAX},  // the one negation that does not fit
        {2, 1073741823, 2147483646},
        {2, 1073741824, INT32_MAX},
        {-2, 1073741824, INT32_MIN},
        {-2, 1073741825, INT32_MIN},
        {10, 214748364, 2147483640},
        {10, 214748365, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MAX},
        {INT32_MAX, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingMul(c.a, c.b), c.expected) << c.a << " x " << c.b;
        EXPECT_EQ(SaturatingMul(c.b, c.a), c.expected) << c.b << " x " << c.a;
    }
}

TEST(SafeInt, SaturatingTruncTable) {
    // 2147483520 is the largest float below 2^31. INT32_MAX has no exact float and rounds up to
    // 2147483648, so a limit check done in float has to treat that value as out of range.
    // Fractions are cut toward zero, and NaN becomes 0.
    const std::pair<float, int32_t> cases[] = {
        {0.f, 0},
        {2.9f, 2},
        {-2.9f, -2},
        {2147483520.f, 2147483520},
        {2147483648.f, INT32_MAX},
        {1e30f, INT32_MAX},
        {-2147483648.f, INT32_MIN},
        {-1e30f, INT32_MIN},
        {INFINITY, INT32_MAX},
        {-INFINITY, INT32_MIN},
        {NAN, 0},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(SaturatingTrunc(v), expected) << v;
}

TEST(SafeInt, SaturatingTruncDoubleTable) {
    // A double holds each int32 exactly, so fractions just past a limit matter here: 2147483647.9
    // and -2147483648.9 still truncate to values that fit.
    const std::pair<double, int32_t> cases[] = {
        {12.9, 12},
        {-12.9, -12},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {1e30, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {-1e30, INT32_MIN},
        {INFINITY, INT32_MAX},
        {-INFINITY, INT32_MIN},
        {NAN, 0},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(SaturatingTrunc(v), expected) << v;
}

TEST(SafeInt, SaturatingNarrowTable) {
    // The limits are widened to int64_t before stepping past them, since adding 1 to INT32_MAX as
    // an int would itself overflow.
    const std::pair<int64_t, int32_t> cases[] = {
        {0, 0},
        {-5, -5},
        {INT32_MAX, INT32_MAX},
        {int64_t{INT32_MAX} + 1, INT32_MAX},
        {INT64_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN},
        {int64_t{INT32_MIN} - 1, INT32_MIN},
        {INT64_MIN, INT32_MIN},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(SaturatingNarrow(v), expected) << v;
}

TEST(SafeInt, UsableInConstantExpressions) {
    // Signed overflow is not allowed in a constant expression, so a helper that overflowed on the
    // way to its answer would fail to compile here.
    static_assert(SaturatingAdd(INT32_MAX, 1) == INT32_MAX);
    static_assert(SaturatingAdd(INT32_MIN, -1) == INT32_MIN);
    static_assert(SaturatingAdd(40, 2) == 42);
    static_assert(SaturatingMul(INT32_MAX, 2) == INT32_MAX);
    static_assert(SaturatingMul(6, 7) == 42);
}

}  // namespace
}  // namespace engine
