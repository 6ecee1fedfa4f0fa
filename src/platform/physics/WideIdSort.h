// Sorting of a query's few hit ids in 256-bit registers, for processors with AVX2: a bitonic network
// over floats (ids below 2^24 are exact as floats) has no branch to mispredict, and eight lanes per
// register take half the steps of the four-lane networks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Largest count SortIdsWide takes.
inline constexpr size_t kWideSortLimit = 64;

// Whether this processor runs SortIdsWide (AVX2); checked once.
bool WideIdSortAvailable();

// Writes ids[0..n) sorted ascending to out[0..n), which may be ids itself. Needs n <= kWideSortLimit,
// every id below 2^24, room to read 32 entries past n (whole registers are read), and
// WideIdSortAvailable().
void SortIdsWide(const uint32_t* ids, size_t n, uint32_t* out);

}  // namespace engine
