// PCG32 (XSH-RR) with integer and float helpers that use no standard-library distributions,
// whose output differs between library vendors.
#include "platform/core/Random.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <exception>
#include <random>

namespace engine {
namespace {

// Fixed stream, the one used by the PCG reference outputs, so InitState(42) matches them.
constexpr uint64_t kStream = 54;
constexpr uint64_t kMultiplier = 6364136223846793005ULL;

struct RandomState {
    uint64_t seed = 0;
    uint64_t state = 0;
    uint64_t increment = 0;
};

uint32_t Step(RandomState& s) {
    const uint64_t old = s.state;
    s.state = old * kMultiplier + s.increment;
    const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<int>(old >> 59u);
    return std::rotr(xorShifted, rotation);
}

RandomState Seeded(uint64_t seed) {
    RandomState s;
    s.seed = seed;
    s.increment = (kStream << 1u) | 1u;
    Step(s);
    s.state += seed;
    Step(s);
    return s;
}

// Unseeded use behaves as InitState(0), so it is still reproducible.
RandomState& State() {
    static RandomState state = Seeded(0);
    return state;
}

// Another seed from the game's, so the effects' numbers are not the game's shifted by a few draws.
uint64_t EffectSeed(uint64_t seed) {
    return (seed ^ 0x9E3779B97F4A7C15ull) * kMultiplier;
}

RandomState& EffectState() {
    static RandomState state = Seeded(EffectSeed(0));
    return state;
}

float UnitFrom(RandomState& s) {
    // 24 bits fill a float mantissa exactly; dividing by the largest value makes 1 reachable.
    return static_cast<float>(Step(s) >> 8) / 16777215.0f;
}

float RangeFrom(RandomState& s, float minInclusive, float maxInclusive) {
    if (!std::isfinite(minInclusive) || !std::isfinite(maxInclusive)) return minInclusive;
    const double low = minInclusive;
    const double high = maxInclusive;
    // Double keeps high - low finite even for -FLT_MAX..FLT_MAX; the clamp absorbs rounding.
    const double value = low + (high - low) * static_cast<double>(UnitFrom(s));
    return static_cast<float>(std::clamp(value, std::min(low, high), std::max(low, high)));
}

}  // namespace

void Random::InitState(uint64_t seed) {
    State() = Seeded(seed);
    EffectState() = Seeded(EffectSeed(seed));
}

void Random::SeedFromOs() {
    uint64_t fromDevice = 0;
    try {
        std::random_device device;
        fromDevice = (static_cast<uint64_t>(device()) << 32) | device();
    } catch (const std::exception&) {
        // No entropy source on this system: the clock alone still varies between runs.
    }
    const auto fromClock =
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // The clock also covers platforms whose random_device is deterministic.
    InitState(fromDevice ^ (fromClock * kMultiplier));
}

uint64_t Random::Seed() {
    return State().seed;
}

uint32_t Random::NextU32() {
    return Step(State());
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // At most 2^32 - 1, so the span fits in 32 bits even for the full int range.
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Lemire's multiply-and-reject: unbiased, and rejects only on a rare low product.
    uint64_t product = static_cast<uint64_t>(NextU32()) * span;
    auto low = static_cast<uint32_t>(product);
    if (low < span) {
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            product = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(product >> 32));
}

float Random::Value() {
    return UnitFrom(State());
}

float Random::Range(float minInclusive, float maxInclusive) {
    return RangeFrom(State(), minInclusive, maxInclusive);
}

float Random::EffectValue() {
    return UnitFrom(EffectState());
}

float Random::EffectRange(float minInclusive, float maxInclusive) {
    return RangeFrom(EffectState(), minInclusive, maxInclusive);
}

}  // namespace engine
