// Due timers are taken out before their actions run, so an action may add timers safely.
#include "game_flow/Pomodoro.h"

#include "platform/core/Time.h"

namespace Quillo {

void Pomodoro::AddTimer(float seconds, std::function<void()> action) {
    timers_.push_back(PomodoroTimer{seconds, std::move(action)});
}

void Pomodoro::Update() {
    std::vector<std::function<void()>> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        it->remaining -= engine::Time::deltaTime;
        if (it->remaining <= 0.f) {
            due.push_back(std::move(it->action));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& fn : due)
        if (fn) fn();
}

}  // namespace Quillo
