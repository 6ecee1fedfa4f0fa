// Turns the real time between rendered frames into a number of fixed simulation steps, so the
// game plays the same at any frame rate. After a stall it runs a few steps and drops the rest:
// catching up in full would make the next frame longer still.
#pragma once
#include <cstdint>

namespace tumbleguard {

class FixedStepClock {
  public:
    static constexpr int kMaxStepsPerFrame = 4;

    // The first frame is due one step at once, so the first picture shows a started scene.
    explicit FixedStepClock(double stepSeconds) : step_(stepSeconds), banked_(stepSeconds) {}

    // Adds the real seconds since the previous frame; returns the steps now due.
    int Advance(double realSeconds);
    // Steps skipped after stalls, over the run.
    int64_t droppedSteps() const { return dropped_; }
    double bankedSeconds() const { return banked_; }

  private:
    double step_;
    double banked_;
    int64_t dropped_ = 0;
};

}  // namespace tumbleguard
