// Plays clips at an object: one main clip (play, pause, stop, loop, position) and one-shots
// mixed on top. Playback runs on the audio device, in real time.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/IAudioDevice.h"
#include "platform/core/Component.h"

namespace engine {

class AudioSource final : public Component {
  public:
    // Replacing the clip of a playing source stops it (by the next frame).
    std::shared_ptr<AudioClip> clip;
    float volume = 1.f;  // 0..1, clamped where applied
    float pitch = 1.f;   // playback speed, 0..3, clamped where applied
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;  // plays clip whenever the source is enabled
    bool ignoreListenerPause = false;
    bool ignoreListenerVolume = false;

    // From the start of clip (restarting it if playing). Nothing happens without a clip or on
    // a disabled source (logged, as that is nearly always a wiring mistake).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Over the current clip, without touching it; volumeScale multiplies volume.
    void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.f);

    // True from Play until Stop, Pause or the end of a non-looping clip. The listener's pause
    // freezes the position but leaves this true, so game code that polls it does not take a
    // paused menu for a finished sound.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    float time() const { return time_; }  // seconds into clip
    // Clamped to [0, clip length].
    void SetTime(float seconds);

    AudioVoiceParams params() const;
    // Unique per source, for the device's voice table.
    uint64_t voiceId() const { return voiceId_; }

    static const std::vector<AudioSource*>& Live();
    // Brings every live source up to date with its device (once per frame).
    static void TickAll();
    // After a device change: voices that were playing start again on the new device.
    static void RestartAll();

    AudioSource();
    ~AudioSource() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Unlist();
    void Reset();

    std::shared_ptr<AudioClip> playingClip_;  // what the device was started on
    float time_ = 0.f;
    bool playing_ = false;
    bool paused_ = false;
    uint64_t voiceId_;
};

}  // namespace engine
