// Sound recipes. Each is a function of time built from enveloped sines, sweeps and a private
// noise generator (the engine's random stream stays untouched, so runs stay reproducible).
#include "feedback/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "platform/audio/AudioClip.h"

namespace {

constexpr float kSynthTau = 6.28318531f;

// Soft start (no click) and exponential fall.
float SynthEnvelope(float t, float attack, float decay) {
    if (t < 0.f) return 0.f;
    const float a = attack > 0.f ? std::min(1.f, t / attack) : 1.f;
    return a * std::exp(-t / decay);
}

// Phase of a sweep whose frequency moves exponentially from f0 to f1 over `length` seconds.
float SynthSweepPhase(float t, float f0, float f1, float length) {
    const float k = std::log(f1 / f0) / length;
    return kSynthTau * f0 * (std::exp(k * t) - 1.f) / k;
}

// Deterministic white noise: the same sample for the same time.
float SynthNoise(float t) {
    // Through a signed integer: a negative time converted straight to unsigned is undefined.
    uint32_t x =
        static_cast<uint32_t>(static_cast<int64_t>(std::floor(t * SoundSynth::kSampleRate))) * 2654435761u +
        0x9E3779B9u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return static_cast<float>(x & 0xFFFFu) / 32767.5f - 1.f;
}

float SynthBell(float t, float f, float decay) {
    return SynthEnvelope(t, 0.004f, decay) *
           (std::sin(kSynthTau * f * t) + 0.35f * std::sin(kSynthTau * 2.f * f * t) +
            0.12f * std::sin(kSynthTau * 3.01f * f * t)) /
           1.47f;
}

// Past three octaves the tones would turn shrill; the top note repeats instead.
constexpr int kHighestStairTone = 21;

float SynthNote(int semitonesFromA4) {
    return 440.f * std::pow(2.f, static_cast<float>(semitonesFromA4) / 12.f);
}

std::shared_ptr<engine::AudioClip> SynthMake(const std::string& name) {
    using engine::AudioClip;
    const int rate = SoundSynth::kSampleRate;
    if (name == "Play") {
        // A quick upward blip: go.
        return AudioClip::Synthesize(name, 0.28f, rate, [](float t) {
            return 0.5f * (SynthBell(t, SynthNote(3), 0.07f) + SynthBell(t - 0.09f, SynthNote(10), 0.12f));
        });
    }
    if (name == "Game_Over") {
        // A falling tone with a slow wobble, then quiet.
        return AudioClip::Synthesize(name, 1.1f, rate, [](float t) {
            const float wobble = 1.f + 0.01f * std::sin(kSynthTau * 5.f * t);
            const float p = SynthSweepPhase(t, 440.f, 130.f, 1.f) * wobble;
            return 0.5f * SynthEnvelope(t, 0.02f, 0.45f) * (std::sin(p) + 0.3f * std::sin(2.f * p));
        });
    }
    if (name == "Level_Complete") {
        // Fanfare: C E G rising, then a held high C.
        return AudioClip::Synthesize(name, 1.3f, rate, [](float t) {
            const float notes[] = {SynthNote(3), SynthNote(7), SynthNote(10), SynthNote(15)};
            const float starts[] = {0.f, 0.12f, 0.24f, 0.38f};
            const float decays[] = {0.12f, 0.12f, 0.14f, 0.45f};
            float v = 0.f;
            for (int i = 0; i < 4; ++i) v += SynthBell(t - starts[i], notes[i], decays[i]);
            return 0.42f * v;
        });
    }
    if (name == "Runners Added") {
        // A bright pop: a fast downward chirp with a click of noise at its head.
        return AudioClip::Synthesize(name, 0.14f, rate, [](float t) {
            const float chirp = std::sin(SynthSweepPhase(t, 1500.f, 700.f, 0.14f));
            return 0.55f * SynthEnvelope(t, 0.002f, 0.035f) * chirp +
                   0.15f * SynthEnvelope(t, 0.0015f, 0.004f) * SynthNoise(t);
        });
    }
    if (name == "Runner Died") {
        // A low thud: a sinking sine under a muffled noise knock.
        return AudioClip::Synthesize(name, 0.2f, rate, [](float t) {
            const float body = std::sin(SynthSweepPhase(t, 150.f, 55.f, 0.2f));
            const float knock = 0.5f * (SynthNoise(t) + SynthNoise(t - 1.f / SoundSynth::kSampleRate));
            return 0.7f * SynthEnvelope(t, 0.003f, 0.06f) * body +
                   0.2f * SynthEnvelope(t, 0.0015f, 0.015f) * knock;
        });
    }
    if (name == "CoinBag") {
        // A jingle: a rustle of noise with a scatter of small high bells.
        return AudioClip::Synthesize(name, 0.45f, rate, [](float t) {
            float v = 0.12f * SynthEnvelope(t, 0.01f, 0.08f) * SynthNoise(t);
            const float starts[] = {0.f, 0.05f, 0.11f, 0.16f, 0.24f};
            const int notes[] = {22, 26, 24, 29, 27};
            for (int i = 0; i < 5; ++i) v += 0.22f * SynthBell(t - starts[i], SynthNote(notes[i]), 0.06f);
            return v;
        });
    }
    if (name == "Coin") {
        // A short two-note chime; short enough that a stream of coins reads as a shower.
        return AudioClip::Synthesize(name, 0.09f, rate, [](float t) {
            return 0.4f *
                   (SynthBell(t, SynthNote(26), 0.03f) + 0.7f * SynthBell(t - 0.03f, SynthNote(31), 0.025f));
        });
    }
    return nullptr;
}

}  // namespace

const std::vector<std::string>& SoundSynth::Names() {
    static const std::vector<std::string> names = {
        "Play", "Game_Over", "Level_Complete", "Runners Added", "Runner Died", "CoinBag", "Coin"};
    return names;
}

std::shared_ptr<engine::AudioClip> SoundSynth::ClipFor(const std::string& soundName) {
    static std::map<std::string, std::shared_ptr<engine::AudioClip>> cache;
    if (auto it = cache.find(soundName); it != cache.end()) return it->second;
    auto clip = SynthMake(soundName);
    if (clip) cache[soundName] = clip;
    return clip;
}

const std::vector<std::shared_ptr<engine::AudioClip>>& SoundSynth::AmbientClips() {
    using engine::AudioClip;
    // Quiet beside the effects: the scene's background, not an event.
    static const std::vector<std::shared_ptr<AudioClip>> clips = {
        AudioClip::Synthesize(
            "Ambient Chirp", 0.35f, kSampleRate,
            [](float t) {
                const float chirp = SynthSweepPhase(std::fmod(t, 0.12f), 2600.f, 3600.f, 0.1f);
                return 0.12f * SynthEnvelope(std::fmod(t, 0.12f), 0.01f, 0.03f) * std::sin(chirp);
            }),
        AudioClip::Synthesize("Ambient Wind", 1.2f, kSampleRate,
                              [](float t) {
                                  const float swell = std::sin(kSynthTau * 0.5f * t / 1.2f);
                                  return 0.07f * swell * swell * SynthNoise(t);
                              }),
        AudioClip::Synthesize("Ambient Chime", 0.9f, kSampleRate,
                              [](float t) { return 0.15f * SynthBell(t, SynthNote(15), 0.3f); }),
    };
    return clips;
}

float SoundSynth::StairToneFrequency(int index) {
    // Major scale steps from C5, climbing octave by octave.
    static const int steps[] = {0, 2, 4, 5, 7, 9, 11};
    const int i = std::clamp(index, 0, kHighestStairTone);
    return SynthNote(3 + 12 * (i / 7) + steps[i % 7]);
}

std::vector<std::shared_ptr<engine::AudioClip>> SoundSynth::StairTones(int count) {
    static std::vector<std::shared_ptr<engine::AudioClip>> made;
    const int n = std::clamp(count, 0, kMaxStairTones);
    while (static_cast<int>(made.size()) < n) {
        const int i = static_cast<int>(made.size());
        if (i > kHighestStairTone) {  // the same note: share its clip rather than synthesize it again
            made.push_back(made[kHighestStairTone]);
            continue;
        }
        const float f = StairToneFrequency(i);
        made.push_back(
            engine::AudioClip::Synthesize("Stair Tone " + std::to_string(i), 0.3f, kSampleRate,
                                          [f](float t) { return 0.45f * SynthBell(t, f, 0.09f); }));
    }
    return {made.begin(), made.begin() + n};
}
