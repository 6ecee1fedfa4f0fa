// Sound toggle: stored state, the sound player's mute flag, the sources under soundsParent and
// the icon's colour fade.
#include "game_flow/SoundsButton.h"

#include "core/PlayerPrefsManager.h"
#include "core/SoundPlayer.h"
#include "core/Utils.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace Quillo {

void SoundsButton::Awake() {
    // Only an exact 0 means on: a damaged value never forces sound on. Nothing is rewritten.
    const int stored = PlayerPrefsManager::GetSoundState();
    state = stored == 0;
    if (stored != 0)
        TurnSoundOff();
    else
        TurnSoundOn();
}

void SoundsButton::TurnSoundOn() {
    SetSounds(1);
    state = true;
    RestartFade();
    SetMute(false);
}

void SoundsButton::TurnSoundOff() {
    SetSounds(0);
    state = false;
    RestartFade();
    SetMute(true);
}

void SoundsButton::SwitchSoundState() {
    if (state)
        TurnSoundOff();
    else
        TurnSoundOn();
    SaveState();
}

void SoundsButton::SaveState() {
    PlayerPrefsManager::SetSoundState(state ? 0 : 1);
}

void SoundsButton::SetSounds(int volume) {
    engine::Transform* parent = soundsParent.Get();
    if (!parent) return;
    for (int i = 0; i < parent->childCount(); ++i)
        if (auto* source = parent->GetChild(i)->gameObject()->GetComponent<engine::AudioSource>())
            source->volume = static_cast<float>(volume);
}

void SoundsButton::SetMute(bool mute) {
    SoundPlayer* player = audioManager.Get();
    if (!player) player = SoundPlayer::active.Get();
    if (player) player->soundMute = mute;
}

void SoundsButton::RestartFade() {
    StopAllCoroutines();
    StartCoroutine(Utils::FadeToggleIcon(image, offColor, onColor, &state, kFadeSeconds));
}

}  // namespace Quillo
