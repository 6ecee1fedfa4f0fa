// The network is the textbook bitonic sort of 8 * kRegs values: for each block size k, for each distance
// j, lane g takes the smaller or larger of itself and lane g ^ j. Distances below 8 stay inside a register
// (a shuffle, a min, a max and a blend with a mask fixed at compile time); larger ones pair whole
// registers. Everything is unrolled by templates so the values never leave registers.
#include "platform/physics/WideIdSort.h"

#include <algorithm>
#include <limits>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define TG_WIDE_ID_SORT 1
#include <immintrin.h>
#else
#define TG_WIDE_ID_SORT 0
#endif

namespace engine {

#if TG_WIDE_ID_SORT
namespace {

// Lanes of register kReg that keep the larger value in the step (k, j) of an ascending bitonic sort: the
// upper lane of each pair in a rising block, the lower one in a falling block.
constexpr int LargerLanes(int k, int j, int reg) {
    int mask = 0;
    for (int lane = 0; lane < 8; ++lane) {
        const int g = 8 * reg + lane;
        const bool falling = (g & k) != 0;
        const bool upper = (lane & j) != 0;
        if (upper != falling) mask |= 1 << lane;
    }
    return mask;
}

template <int kJ>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 Partner(__m256 v) {
    if constexpr (kJ == 1) return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1));
    if constexpr (kJ == 2) return _mm256_permute_ps(v, _MM_SHUFFLE(1, 0, 3, 2));
    if constexpr (kJ == 4) return _mm256_permute2f128_ps(v, v, 0x01);
}

// One step of distance kJ of block size kK on every register, from register kReg on.
template <int kRegs, int kK, int kJ, int kReg = 0>
[[gnu::target("avx2"), gnu::always_inline]] inline void Step(__m256* v) {
    if constexpr (kReg < kRegs) {
        if constexpr (kJ >= 8) {
            constexpr int other = kReg ^ (kJ / 8);
            if constexpr (kReg < other) {
                constexpr bool falling = ((8 * kReg) & kK) != 0;
                const __m256 lo = _mm256_min_ps(v[kReg], v[other]);
                const __m256 hi = _mm256_max_ps(v[kReg], v[other]);
                v[kReg] = falling ? hi : lo;
                v[other] = falling ? lo : hi;
            }
        } else {
            const __m256 w = Partner<kJ>(v[kReg]);
            v[kReg] = _mm256_blend_ps(_mm256_min_ps(v[kReg], w), _mm256_max_ps(v[kReg], w),
                                      LargerLanes(kK, kJ, kReg));
        }
        Step<kRegs, kK, kJ, kReg + 1>(v);
    }
}

// Every distance of block size kK, from kJ down to 1.
template <int kRegs, int kK, int kJ>
[[gnu::target("avx2"), gnu::always_inline]] inline void Merge(__m256* v) {
    Step<kRegs, kK, kJ>(v);
    if constexpr (kJ > 1) Merge<kRegs, kK, kJ / 2>(v);
}

template <int kRegs, int kK = 2>
[[gnu::target("avx2"), gnu::always_inline]] inline void Network(__m256* v) {
    if constexpr (kK <= 8 * kRegs) {
        Merge<kRegs, kK, kK / 2>(v);
        Network<kRegs, kK * 2>(v);
    }
}

// Lanes past n read as the largest float, which sorts after every id and is never written.
template <int kRegs>
[[gnu::target("avx2")]] void SortRegisters(const uint32_t* ids, size_t n, uint32_t* out) {
    __m256 v[kRegs];
    const __m256i count = _mm256_set1_epi32(static_cast<int32_t>(n));
    const __m256 past = _mm256_set1_ps(std::numeric_limits<float>::max());
#pragma GCC unroll 8
    for (int r = 0; r < kRegs; ++r) {
        const __m256i lane =
            _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * r));
        const __m256 inside = _mm256_castsi256_ps(_mm256_cmpgt_epi32(count, lane));
        const __m256 x =
            _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + 8 * r)));
        v[r] = _mm256_blendv_ps(past, x, inside);
    }
    Network<kRegs>(v);
    // Exactly n entries are written, so out needs no room past them.
#pragma GCC unroll 8
    for (int r = 0; r < kRegs; ++r) {
        const __m256i lane =
            _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(8 * r));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + 8 * r), _mm256_cmpgt_epi32(count, lane),
                               _mm256_cvttps_epi32(v[r]));
    }
}

}  // namespace

bool WideIdSortAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

void SortIdsWide(const uint32_t* ids, size_t n, uint32_t* out) {
    if (n <= 8) return SortRegisters<1>(ids, n, out);
    if (n <= 16) return SortRegisters<2>(ids, n, out);
    if (n <= 32) return SortRegisters<4>(ids, n, out);
    SortRegisters<8>(ids, n, out);
}

#else

bool WideIdSortAvailable() {
    return false;
}

void SortIdsWide(const uint32_t* ids, size_t n, uint32_t* out) {
    std::copy(ids, ids + n, out);
    std::sort(out, out + n);
}

#endif

}  // namespace engine
