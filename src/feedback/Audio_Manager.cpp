// Sound lookup by exact name (the first entry of a name wins), one audio source per entry,
// and the mute, replay and pitch rules for sound effects and music.
#include "feedback/Audio_Manager.h"

#include "core/PlayerPrefsManager.h"
#include "feedback/ParticleControl.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "squad/Runner.h"
#include "squad/SquadDetection.h"

namespace {
using RunnerDiedHandler = void (Audio_Manager::*)(Runner*);
constexpr RunnerDiedHandler kRunnerDiedHandler = &Audio_Manager::PlayRunnerDiedSound;
}  // namespace

void Audio_Manager::Awake() {
    // A second manager does not replace a live one.
    if (!instance) {
        instance = this;
        active = this;
    }
    // The sound toggle sets the same flag from the same saved state when it is created; reading
    // it here keeps a muted player muted in scenes built without the toggle.
    soundMute = Quillo::PlayerPrefsManager::GetSoundState() != 0;
    SquadDetection::OnRunnersAdded.Add(this, &Audio_Manager::PlayRunnersAddedSound);
    Runner::OnRunnerDied.Add(this, kRunnerDiedHandler);
    ParticleControl::OnCoinsReleasedAction.Add(this, &Audio_Manager::PlayCoinsReleaseSound);
    ParticleControl::OnCoinAddedAction.Add(this, &Audio_Manager::PlayCoinSound);
}

void Audio_Manager::OnDestroy() {
    SquadDetection::OnRunnersAdded.Remove(this, &Audio_Manager::PlayRunnersAddedSound);
    Runner::OnRunnerDied.Remove(this, kRunnerDiedHandler);
    ParticleControl::OnCoinsReleasedAction.Remove(this, &Audio_Manager::PlayCoinsReleaseSound);
    ParticleControl::OnCoinAddedAction.Remove(this, &Audio_Manager::PlayCoinSound);
}

void Audio_Manager::Start() {
    for (Sound& s : sounds) {
        auto* source = gameObject()->AddComponent<engine::AudioSource>();
        if (!source) continue;
        source->playOnAwake = false;
        source->clip = s.Clip;
        source->volume = s.volume;
        source->pitch = s.pitch;
        source->loop = s.loop;
        s.Source = source;
        if (s.playOnStart) source->Play();
    }
}

Sound* Audio_Manager::Find(const std::string& soundName) {
    for (Sound& s : sounds)
        if (s.name == soundName) return &s;
    return nullptr;
}

void Audio_Manager::Play(const std::string& soundName, bool varyPitch) {
    Sound* s = Find(soundName);
    if (!s) return;
    // Before the manager has started there is no source to play on.
    engine::AudioSource* source = s->Source.Get();
    switch (s->audioType) {
        case AudioType::Sound:
            if (soundMute || !source) return;
            // A sound effect is never restarted or piled on itself: a stream of coins sounds as
            // separate chimes, as fast as the clip lasts.
            if (source->isPlaying()) return;
            // The drawn pitch stays on the source for later plays without variation.
            if (varyPitch) source->pitch = VariedPitch();
            source->Play();
            return;
        case AudioType::Music:
            if (musicMute || !source) return;
            source->Play();
            return;
    }
}

// From the effects' stream: how many chimes a coin shower starts depends on timing, and must not
// change what the game deals next.
float Audio_Manager::VariedPitch() {
    return engine::Random::EffectRange(kMinVariedPitch, kMaxVariedPitch);
}

void Audio_Manager::Stop(const std::string& soundName) {
    Sound* s = Find(soundName);
    if (!s) {
        engine::Log::Error("Sound with name " + soundName + " doesn't exist!");
        return;
    }
    if (engine::AudioSource* source = s->Source.Get()) source->Stop();
}

void Audio_Manager::PlayRunnersAddedSound(int none) {
    if (soundMute) return;
    // Every gate is heard, even one passed while the last pop still rings.
    Sound* s = Find("Runners Added");
    if (!s) return;
    if (engine::AudioSource* source = s->Source.Get()) source->Play();
}

void Audio_Manager::PlayRunnerDiedSound(Runner* runner) {
    PlayRunnerDiedSound();
}

void Audio_Manager::PlayRunnerDiedSound() {
    Play("Runner Died", true);
}

void Audio_Manager::PlayCoinsReleaseSound() {
    Play("CoinBag", false);
}

void Audio_Manager::PlayCoinSound() {
    Play("Coin", true);
}
