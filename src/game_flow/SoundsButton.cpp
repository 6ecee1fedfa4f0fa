// Sound toggle: stored state, the sound player's mute flag, the sources under soundsParent and
// the icon's colour fade.
#include "game_flow/SoundsButton.h"

#include <algorithm>

#include "feedback/Audio_Manager.h"
#include "game_flow/PlayerPrefsManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Image.h"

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

void SoundsButton::SaveState() { PlayerPrefsManager::SetSoundState(state ? 0 : 1); }

void SoundsButton::SetSounds(int volume) {
    engine::Transform* parent = soundsParent.Get();
    if (!parent) return;
    for (int i = 0; i < parent->childCount(); ++i)
        if (auto* source = parent->GetChild(i)->gameObject()->GetComponent<engine::AudioSource>())
            source->volume = static_cast<float>(volume);
}

void SoundsButton::SetMute(bool mute) {
    Audio_Manager* player = audioManager.Get();
    if (!player) player = Audio_Manager::instance.Get();
    if (player) player->soundMute = mute;
}

void SoundsButton::RestartFade() {
    StopAllCoroutines();
    StartCoroutine(Fade());
}

engine::Routine SoundsButton::Fade() {
    float t = 0.f;
    // One frame past the duration, so the last step lands exactly on the end colour.
    while (t < kFadeSeconds + engine::Time::deltaTime) {
        const float k = std::clamp(t / kFadeSeconds, 0.f, 1.f);
        const glm::vec4 from = state ? offColor : onColor;
        const glm::vec4 to = state ? onColor : offColor;
        if (engine::Image* icon = image.Get()) icon->color = from + (to - from) * k;
        t += engine::Time::deltaTime;
        co_await engine::Wait::NextFrame();
    }
}

}  // namespace Quillo
