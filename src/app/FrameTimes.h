// The simulation time of each frame of a run, for the worst frame and the percentiles the
// autoplay summary reports. A histogram with buckets 2% apart: a run of any length takes the
// same memory, and a percentile reads at most 2% high.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tumbleguard {

class FrameTimes {
  public:
    void Add(double seconds);
    uint64_t Count() const { return count_; }
    // Exact; 0 before the first frame.
    double WorstMs() const { return worstSeconds_ * 1000.0; }
    // The time `fraction` of the frames stay within (0.99: p99), by nearest rank; never above the
    // worst frame; 0 before the first frame.
    double PercentileMs(double fraction) const;
    // "worst_frame_ms=… p99_frame_ms=…"
    std::string SummaryFields() const;

  private:
    static constexpr double kFirstEdgeSeconds = 1e-6;  // everything shorter shares bucket 0
    static constexpr double kStep = 1.02;
    static constexpr int kBuckets = 1000;  // up to about 7 minutes; longer frames share the last

    static int BucketOf(double seconds);
    static double UpperEdgeSeconds(int bucket);

    std::array<uint64_t, kBuckets> counts_{};
    uint64_t count_ = 0;
    double worstSeconds_ = 0.0;
};

}  // namespace tumbleguard
