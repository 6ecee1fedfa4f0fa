// Vibration setting, its stored value and the button's colour fade.
#include "feedback/VibrationManager.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Image.h"

void VibrationManager::Awake() {
    // Any non-zero value reads as off, so a damaged value never forces vibration on.
    canVibrate = engine::PlayerPrefs::GetInt(kVibrationKey, 0) == 0;
    if (canVibrate)
        TurnOnVibration();
    else
        TurnOffVibration();
}

void VibrationManager::SwitchVibrationState() {
    const bool wasOn = canVibrate;
    canVibrate = !canVibrate;
    if (wasOn)
        TurnOffVibration();
    else
        TurnOnVibration();
    SaveState();
}

void VibrationManager::SaveState() { engine::PlayerPrefs::SetInt(kVibrationKey, canVibrate ? 0 : 1); }

void VibrationManager::TurnOnVibration() { RestartFade(); }

void VibrationManager::TurnOffVibration() { RestartFade(); }

void VibrationManager::RestartFade() {
    StopAllCoroutines();
    StartCoroutine(Fade());
}

engine::Routine VibrationManager::Fade() {
    float t = 0.f;
    // Runs up to one frame past the duration so the last step lands exactly on the end colour.
    while (t < kFadeSeconds + engine::Time::deltaTime) {
        const float k = std::clamp(t / kFadeSeconds, 0.f, 1.f);
        // The direction is read every frame: the setting, not the caller, decides it.
        const glm::vec4 from = canVibrate ? offColor : onColor;
        const glm::vec4 to = canVibrate ? onColor : offColor;
        if (engine::Image* img = image.Get()) img->color = from + (to - from) * k;
        t += engine::Time::deltaTime;
        co_await engine::Wait::NextFrame();
    }
}

void VibrationManager::QuitGame() { engine::Device::Quit(); }

void VibrationManager::LightImpact() {
    if (canVibrate) engine::Device::HapticLight();
}
