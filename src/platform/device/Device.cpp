// Scripted device facts, the haptic counter and the media volume.
#include "platform/device/Device.h"

#include <algorithm>

#include "platform/core/Application.h"
#include "platform/core/Log.h"

namespace engine {

void Device::HapticLight() {
    ++hapticCount_;
    Log::Debug("haptic tap");
}

void Device::SetMediaVolume(int steps) {
    const int clamped = std::clamp(steps, 0, kMaxMediaVolume);
    if (clamped == mediaVolume_) return;
    mediaVolume_ = clamped;
    onMediaVolumeChanged.Invoke(clamped);
}

void Device::Quit() {
    Application::Quit();
}

void Device::Reset() {
    osRelease = "14";
    appVersionName = "1.0.0";
    advertisingId = "00000000-0000-0000-0000-000000000000";
    hapticCount_ = 0;
    mediaVolume_ = 10;
    onMediaVolumeChanged.Clear();
}

}  // namespace engine
