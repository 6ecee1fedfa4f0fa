#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tumbleguard {

int FrameTimes::BucketOf(double seconds) {
    if (!(seconds > kFirstEdgeSeconds)) return 0;  // also NaN
    const double steps = std::log(seconds / kFirstEdgeSeconds) / std::log(kStep);
    // Bucket i ends at kFirstEdgeSeconds * kStep^i, so a value sits in the first bucket whose end
    // reaches it.
    const double bucket = std::ceil(steps);
    return bucket >= kBuckets - 1 ? kBuckets - 1 : static_cast<int>(bucket);
}

double FrameTimes::UpperEdgeSeconds(int bucket) {
    return kFirstEdgeSeconds * std::pow(kStep, bucket);
}

void FrameTimes::Add(double seconds) {
    if (!(seconds >= 0.0)) seconds = 0.0;
    ++counts_[BucketOf(seconds)];
    ++count_;
    worstSeconds_ = std::max(worstSeconds_, seconds);
}

double FrameTimes::PercentileMs(double fraction) const {
    if (count_ == 0) return 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // The slack keeps a product like 0.99 * 300 from rounding up to the next rank.
    const double exactRank = std::ceil(fraction * static_cast<double>(count_) - 1e-9);
    const uint64_t rank = std::max<uint64_t>(1, static_cast<uint64_t>(exactRank));
    uint64_t seen = 0;
    for (int b = 0; b < kBuckets - 1; ++b) {
        seen += counts_[b];
        if (seen >= rank) return std::min(UpperEdgeSeconds(b), worstSeconds_) * 1000.0;
    }
    return WorstMs();  // the last bucket has no upper edge
}

std::string FrameTimes::SummaryFields() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "worst_frame_ms=%.3f p99_frame_ms=%.3f", WorstMs(), PercentileMs(0.99));
    return buf;
}

}  // namespace tumbleguard
