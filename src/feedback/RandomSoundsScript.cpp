// Ambient clips on a ten-second game-time beat; the delayed call dies with the component.
#include "feedback/RandomSoundsScript.h"

#include "feedback/Audio_Manager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"

namespace {
constexpr const char* kRandomSoundCall = "RandomSoundness";
}

void RandomSoundsScript::Start() {
    pickState_ = engine::Random::Seed() ^ 0xA5B35705F0E1D2C3ull;
    ScheduleNext();
}

// splitmix64, scaled to [0, count) without a modulo bias worth hearing.
int RandomSoundsScript::PickIndex(int count) {
    uint64_t z = (pickState_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<int>(((z >> 32) * static_cast<uint64_t>(count)) >> 32);
}

void RandomSoundsScript::ScheduleNext() {
    Invoke(kRandomSoundCall, kIntervalSeconds, [this] { RandomSoundness(); });
}

void RandomSoundsScript::RandomSoundness() {
    engine::AudioSource* source = randomSound.Get();
    // The player's sound-off covers the ambience as it covers every effect; the beat goes on so
    // switching sound back on brings the ambience back.
    const Audio_Manager* audio = Audio_Manager::instance.Get();
    const bool muted = audio && audio->soundMute;
    // An empty list or a missing source has nothing to play, but must not read past the list.
    if (source && !audioSources.empty() && !muted) {
        source->clip = audioSources[static_cast<size_t>(PickIndex(static_cast<int>(audioSources.size())))];
        source->Play();
    }
    ScheduleNext();
}
