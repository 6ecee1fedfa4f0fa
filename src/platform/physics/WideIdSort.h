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

// Sorts ids[0..n) ascending in place. Needs n <= kWideSortLimit, every id below 2^24, room to read and
// write 32 entries past n (whole registers are), and WideIdSortAvailable().
void SortIdsWide(uint32_t* ids, size_t n);

}  // namespace engine
