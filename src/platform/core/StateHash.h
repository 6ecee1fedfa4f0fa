// A fingerprint of the scene: quantized world poses of active objects in creation order, so
// that tests and the autoplay can tell whether two runs went the same way.
#pragma once
#include <cstdint>

namespace engine {

// Mixes further values (game state, coins) into a hash.
uint64_t HashMix(uint64_t hash, uint64_t value);
uint64_t SceneStateHash();

}  // namespace engine
