// Owns the sound device and runs audio once per frame.
#pragma once
#include <memory>

#include "platform/audio/IAudioDevice.h"

namespace engine {

class NullAudioDevice;

class AudioSystem {
  public:
    // Null restores the null device. Sources already playing carry on on the new device.
    static void SetDevice(std::unique_ptr<IAudioDevice> device);
    static IAudioDevice& device();
    // The current device if it is the null one (tests read its log), else null.
    static NullAudioDevice* nullDevice();

    static void Tick();  // frame step 6, after routines
    static void Reset();

  private:
    static inline std::unique_ptr<IAudioDevice> device_;
};

}  // namespace engine
