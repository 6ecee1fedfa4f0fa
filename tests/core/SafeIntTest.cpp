// SaturatingAdd at and around the int32 limits, where wrapping would be UB.
#include <gtest/gtest.h>

#include <climits>

#include "platform/core/SafeInt.h"

namespace engine {
namespace {

struct AddCase {
    int32_t a;
    int32_t b;
    int32_t expected;
};

TEST(SafeInt, SaturatingAddTable) {
    const AddCase cases[] = {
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
    for (const AddCase& c : cases) {
        EXPECT_EQ(SaturatingAdd(c.a, c.b), c.expected) << c.a << " + " << c.b;
        EXPECT_EQ(SaturatingAdd(c.b, c.a), c.expected) << c.b << " + " << c.a;
    }
}

TEST(SafeInt, UsableInConstantExpressions) {
    static_assert(SaturatingAdd(INT32_MAX, 1) == INT32_MAX);
    static_assert(SaturatingAdd(INT32_MIN, -1) == INT32_MIN);
    static_assert(SaturatingAdd(40, 2) == 42);
}

}  // namespace
}  // namespace engine
