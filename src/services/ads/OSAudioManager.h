// The game's view of the device's media volume, for the ad player's low-volume pause. It reads
// the engine's device volume and never changes it: on the desktop the player's own mixer (or
// the volume keys of a simulated phone) decides.
#pragma once
#include <cstdint>

namespace Nembra::OrvDigital {

class OSAudioManager {
  public:
    // The device's volume steps at full volume (0 only when scripted so).
    static int32_t GetDeviceMaxVolume();
    // Steps over the maximum, 0..1; NaN when the maximum is 0 (which no "below" check takes for
    // quiet, so the ad plays on).
    static float GetSystemVolume();
    // Asked of a phone, where it would set the media volume; the desktop leaves the device's
    // volume to the player, logs that and changes nothing.
    void SetSystemVolume(float volume);

    static void ResetStatics();

  private:
    // Says once where the volume comes from.
    static void AnnounceSource();
    static inline bool announced_ = false;
};

}  // namespace Nembra::OrvDigital
