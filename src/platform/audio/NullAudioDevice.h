// The headless sound device: no output, but voices keep real time (position advances with real
// frame time × pitch) and every start is logged so tests can hear what the game played.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/IAudioDevice.h"

namespace engine {

struct AudioPlayRecord {
    std::string clip;
    std::string source;  // the source's object name
    float volume = 0.f;
    float pitch = 1.f;
    float startTime = 0.f;  // position in the clip it started from
    float realTime = 0.f;   // Time::realtimeSinceStartup when it started
    int frame = 0;          // Time::frameCount when it started
    bool oneShot = false;
    bool loop = false;
};

class NullAudioDevice final : public IAudioDevice {
  public:
    const char* name() const override { return "null"; }
    void Start(const AudioSource& source, const AudioClip& clip, float startTime,
               const AudioVoiceParams& params) override;
    void Stop(const AudioSource& source) override;
    void Seek(const AudioSource& source, float time) override;
    void PlayOneShot(const AudioSource& source, const AudioClip& clip, const AudioVoiceParams& params,
                     float volumeScale) override;
    AudioVoiceProgress Update(const AudioSource& source, const AudioVoiceParams& params,
                              float realDt) override;
    void ResetForTests() override;

    const std::vector<AudioPlayRecord>& Played() const { return played_; }
    int PlayedCount(const std::string& clipName) const;
    void ClearLog() { played_.clear(); }
    // Voices sounding now: main voices and one-shots not yet finished (paused ones included).
    int activeVoices() const { return static_cast<int>(voices_.size()); }
    // The volume a voice of this source was last given (0 when it has none).
    float voiceVolume(const AudioSource& source) const;

  private:
    struct Voice {
        uint64_t source = 0;
        float length = 0.f;
        float time = 0.f;
        float volume = 0.f;
        float scale = 1.f;  // a one-shot's volumeScale
        bool loop = false;
        bool oneShot = false;
    };
    void Record(const AudioSource& source, const AudioClip& clip, float startTime, float volume,
                const AudioVoiceParams& params, bool oneShot);

    std::vector<Voice> voices_;  // in start order
    std::vector<AudioPlayRecord> played_;
};

}  // namespace engine
