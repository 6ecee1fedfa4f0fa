// Reads of the engine's media volume, with the one line that says where it comes from.
#include "services/ads/OSAudioManager.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/device/Device.h"

namespace Nembra::OrvDigital {

void OSAudioManager::AnnounceSource() {
    // The flag is set before logging and shared by all three public calls, so whichever comes
    // first writes the line and later ones skip it.
    if (announced_) return;
    announced_ = true;
    engine::Log::Info(std::string("[OSAudioManager] media volume from ") +
                      engine::Device::volumeSourceName());
}

int32_t OSAudioManager::GetDeviceMaxVolume() {
    AnnounceSource();
    return engine::Device::maxMediaVolume();
}

float OSAudioManager::GetSystemVolume() {
    // Announced before the read, so the log names the source ahead of the first value used.
    AnnounceSource();
    return engine::Device::mediaVolumeFraction();
}

void OSAudioManager::SetSystemVolume(float volume) {
    AnnounceSource();
    engine::Log::Info("[OSAudioManager] asked to set the media volume to " + std::to_string(volume) +
                      "; the desktop leaves the device volume to the player");
}

void OSAudioManager::ResetStatics() {
    // Without this, a later run in the same process would never name its source.
    announced_ = false;
}

}  // namespace Nembra::OrvDigital
