// The local date and time, through a source tests can replace to move time forward.
#pragma once
#include <chrono>
#include <functional>

namespace engine {

class LocalClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint Now() { return source_ ? source_() : std::chrono::system_clock::now(); }
    // An empty source puts the system clock back.
    static void SetSource(std::function<TimePoint()> source) { source_ = std::move(source); }

  private:
    static inline std::function<TimePoint()> source_;
};

}  // namespace engine
