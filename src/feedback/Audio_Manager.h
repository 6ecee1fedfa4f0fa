// Plays the game's sounds by name from the scene's sound table, and listens to the game's
// events for the sounds of runners added or lost and of coins. Callers reach it through
// `instance`; with no manager in the scene, requests to play are simply not heard.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SoundPlayer.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

class Runner;

enum class AudioType : int { Music = 0, Sound = 1 };

// One entry of the sound table.
struct Sound {
    Sound() = default;
    Sound(std::string soundName, AudioType type, float soundVolume = 1.f, float soundPitch = 1.f,
          bool soundLoop = false, bool startPlaying = false,
          std::shared_ptr<engine::AudioClip> clip = nullptr)
        : name(std::move(soundName)),
          audioType(type),
          volume(soundVolume),
          pitch(soundPitch),
          loop(soundLoop),
          playOnStart(startPlaying),
          Clip(std::move(clip)) {}

    std::string name;  // compared exactly
    AudioType audioType = AudioType::Sound;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool playOnStart = false;
    std::shared_ptr<engine::AudioClip> Clip;
    engine::Ref<engine::AudioSource> Source;  // made by the manager when it starts
};

class Audio_Manager : public SoundPlayer {
  public:
    static inline engine::Ref<Audio_Manager> instance;

    // Scene settings.
    std::vector<Sound> sounds;
    bool musicMute = false;

    // The range a varied pitch is drawn from.
    static constexpr float kMinVariedPitch = 1.0f;
    static constexpr float kMaxVariedPitch = 1.1f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Play(const std::string& soundName, bool varyPitch) override;
    void Stop(const std::string& soundName);

    void PlayRunnersAddedSound(int none);
    void PlayRunnerDiedSound(Runner* runner);
    void PlayRunnerDiedSound();
    void PlayCoinsReleaseSound();
    void PlayCoinSound();

    // The first entry with exactly this name; null when the table has none.
    Sound* Find(const std::string& soundName);

  private:
    static float VariedPitch();
};
