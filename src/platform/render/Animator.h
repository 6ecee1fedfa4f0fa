// Animation controller state: named integer parameters and a clock. The renderer poses
// figures from the parameter the content names (RenderWorld::SetPoseParameter); game code
// only sets parameters.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

class Animator final : public Component {
  public:
    float speed = 1.f;  // multiplies the clock

    // Unknown names are simply stored: controllers are data the renderer reads, so there is
    // nothing to warn about.
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;  // 0 when never set
    bool HasParameter(const std::string& name) const;

    // Seconds of scaled game time while enabled, times speed.
    float time() const { return time_; }
    void SetTime(float t) { time_ = t; }
    // Seconds since any integer parameter last changed value, so a pose can blend from it.
    float stateTime() const { return stateTime_; }

    void Update() override;

  private:
    std::vector<std::pair<std::string, int>> ints_;
    float time_ = 0.f;
    float stateTime_ = 0.f;
};

}  // namespace engine
