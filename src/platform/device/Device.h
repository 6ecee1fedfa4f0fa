// The phone around the game: identity strings, the media volume, haptics and quitting.
// Headless and on the desktop the values are scripted; the desktop maps volume keys to
// SetMediaVolume.
#pragma once
#include <string>

#include "platform/core/Event.h"

namespace engine {

class Device {
  public:
    static constexpr int kMaxMediaVolume = 15;

    static inline std::string osRelease = "14";
    static inline std::string appVersionName = "1.0.0";
    static inline std::string advertisingId = "00000000-0000-0000-0000-000000000000";

    // A light haptic tap. Headless there is nothing to shake: taps are counted and logged.
    static void HapticLight();
    static int hapticCount() { return hapticCount_; }

    // Steps 0..kMaxMediaVolume; out-of-range values are clamped.
    static int mediaVolume() { return mediaVolume_; }
    static void SetMediaVolume(int steps);
    // Raised with the new step count when it changes.
    static inline Event<int> onMediaVolumeChanged;

    // Asks the application to end after this frame.
    static void Quit();

    static void Reset();

  private:
    static inline int hapticCount_ = 0;
    static inline int mediaVolume_ = 10;
};

}  // namespace engine
