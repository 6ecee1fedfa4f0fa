// The frame clock as game code reads it. Only the engine loop writes these.
#pragma once

namespace engine {

class Time {
  public:
    static inline float deltaTime = 0.f;          // scaled by timeScale
    static inline float unscaledDeltaTime = 0.f;  // capped real (or fixed) frame time
    static inline float timeScale = 1.f;
    static inline float time = 0.f;  // game time since start, scaled
    static inline float unscaledTime = 0.f;
    static inline float realtimeSinceStartup = 0.f;
    static inline int frameCount = 0;

    // Accumulated in double so hours of play do not lose sub-frame precision.
    static inline double timeExact = 0.0;
    static inline double realtimeExact = 0.0;

    static void Advance(float unscaledDt);
    static void Reset();
};

}  // namespace engine
