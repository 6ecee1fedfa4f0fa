// The cache-buster number of ad-tag URLs: the clock's milliseconds plus two random draws, so no
// cache between the game and an ad server answers a tag request with an earlier answer.
#pragma once
#include <cstdint>
#include <string>

namespace Nembra::OrvDigital {

class CacheBuster {
  public:
    // A fresh number as signed decimal text (it can be negative).
    static std::string GetRandomCB();
    // The same at a given clock reading, in ms since 1970.
    static std::string At(double epochMs);

    // The clock term of the last number made.
    static int32_t ms() { return ms_; }

    // Milliseconds to int32: above the range gives INT32_MAX, below it INT32_MIN; +infinity
    // gives INT32_MIN (the ad servers have always been sent that for it), NaN gives 0.
    static int32_t ClockTerm(double epochMs);
    // ms + a + b with 32-bit two's-complement wrap-around.
    static int32_t Combine(int32_t ms, int32_t a, int32_t b);

    static void ResetForTests();

  private:
    static inline int32_t ms_ = 0;
};

}  // namespace Nembra::OrvDigital
