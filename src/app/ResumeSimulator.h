// Sends the game to the background and back at given seconds of a run, as a player switching to
// another app and returning would (headless runs and tests have no window to lose focus).
#pragma once
#include <cstddef>
#include <vector>

namespace tumbleguard {

class ResumeSimulator {
  public:
    explicit ResumeSimulator(std::vector<float> ascendingSeconds) : at_(std::move(ascendingSeconds)) {}
    // Before a step: pauses and resumes the application once for each time the run has reached.
    void BeforeStep(double runSeconds);
    size_t done() const { return next_; }

  private:
    std::vector<float> at_;
    size_t next_ = 0;
};

}  // namespace tumbleguard
