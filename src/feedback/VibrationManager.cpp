// Vibration setting, its stored value and the button's colour fade.
#include "feedback/VibrationManager.h"

#include "core/Utils.h"
#include "platform/device/Device.h"
#include "platform/storage/PlayerPrefs.h"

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

void VibrationManager::SaveState() {
    engine::PlayerPrefs::SetInt(kVibrationKey, canVibrate ? 0 : 1);
}

void VibrationManager::TurnOnVibration() {
    RestartFade();
}

void VibrationManager::TurnOffVibration() {
    RestartFade();
}

void VibrationManager::RestartFade() {
    StopAllCoroutines();
    StartCoroutine(Quillo::Utils::FadeToggleIcon(image, offColor, onColor, &canVibrate, kFadeSeconds));
}

void VibrationManager::QuitGame() {
    engine::Device::Quit();
}
