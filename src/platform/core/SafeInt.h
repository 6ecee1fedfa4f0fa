// Overflow-safe integer arithmetic: the one place the engine clamps instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>

namespace engine {

// Adds without signed overflow (which would be UB); the result sticks at the int32 limits.
constexpr int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// Multiplies without signed overflow; the product of two int32 always fits in int64, so only
// the narrowing back needs the clamp.
constexpr int32_t SaturatingMul(int32_t a, int32_t b) {
    const int64_t product = static_cast<int64_t>(a) * static_cast<int64_t>(b);
    if (product > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (product < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(product);
}

// Truncates toward zero like a cast, but a float past the int32 range sticks at its limit and
// NaN reads as 0, where the cast would be undefined behaviour.
constexpr int32_t SaturatingTrunc(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The same for a double, whose finer grid reaches every int32: a value truncates to the limit
// it passes, -2147483648.9 still to INT32_MIN itself.
constexpr int32_t SaturatingTrunc(double v) {
    if (v != v) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Narrows a 64-bit integer, sticking at the int32 limits.
constexpr int32_t SaturatingNarrow(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace engine
