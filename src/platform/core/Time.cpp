// Advancing the frame clock.
#include "platform/core/Time.h"

#include <algorithm>

namespace engine {

// A negative step or a negative timeScale counts as zero, so neither clock runs backwards. With
// timeScale 0.5, a step of 0.02 adds 0.01 to the scaled time and 0.02 to the unscaled one.
void Time::Advance(float unscaledDt) {
    unscaledDt = std::max(0.f, unscaledDt);
    float scale = std::max(0.f, timeScale);
    unscaledDeltaTime = unscaledDt;
    deltaTime = unscaledDt * scale;
    timeExact += deltaTime;
    realtimeExact += unscaledDt;
    time = static_cast<float>(timeExact);
    unscaledTime = static_cast<float>(realtimeExact);
    realtimeSinceStartup = unscaledTime;
    ++frameCount;
}

void Time::Reset() {
    deltaTime = unscaledDeltaTime = 0.f;
    timeScale = 1.f;
    time = unscaledTime = realtimeSinceStartup = 0.f;
    timeExact = realtimeExact = 0.0;
    frameCount = 0;
}

}  // namespace engine
