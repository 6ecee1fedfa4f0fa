// The engine's one random generator: PCG32, so a seed replays identically on every platform.
// Main-thread use; it is not locked.
#pragma once

#include <cstdint>

namespace engine {

class Random {
  public:
    static void InitState(uint64_t seed);
    static void SeedFromOs();
    static uint64_t Seed();

    // Uniform in [minInclusive, maxExclusive); returns minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform between the two bounds, both reachable; either order works. NaN or infinite bounds
    // give minInclusive.
    static float Range(float minInclusive, float maxInclusive);
    // Uniform in [0, 1], both ends included, on a grid of 2^24 steps.
    static float Value();
    static uint32_t NextU32();

    // Presentation draws (particles): a stream of their own, reseeded with the game's seed, so how
    // many particles a scene shows never changes what the game deals next.
    static float EffectValue();
    static float EffectRange(float minInclusive, float maxInclusive);
};

}  // namespace engine
