// A timer service: actions run once after a span of game time.
#pragma once
#include <functional>
#include <vector>

#include "platform/core/Component.h"

namespace Quillo {

class Pomodoro : public engine::Component {
  public:
    void AddTimer(float seconds, std::function<void()> action);
    void Update() override;
    size_t pendingCount() const { return timers_.size(); }

  private:
    struct PomodoroTimer {
        float remaining = 0.f;
        std::function<void()> action;
    };
    std::vector<PomodoroTimer> timers_;
};

}  // namespace Quillo
