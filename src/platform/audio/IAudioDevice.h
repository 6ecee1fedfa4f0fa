// What a sound device implements: the desktop OpenAL device and the null one. AudioSource
// drives it; the device keeps one voice per source (plus its one-shots), keyed by voiceId().
#pragma once

namespace engine {

class AudioClip;
class AudioSource;

// The state a source wants its voice in, recomputed every frame.
struct AudioVoiceParams {
    float volume = 1.f;  // source volume × listener volume (unless ignored); 0 when muted
    float pitch = 1.f;   // 0..3
    bool loop = false;
    bool paused = false;  // by Pause() or by the listener's pause
};

struct AudioVoiceProgress {
    bool active = false;  // the main voice is still playing
    float time = 0.f;     // its playback position, seconds into the clip
};

class IAudioDevice {
  public:
    virtual ~IAudioDevice() = default;
    virtual const char* name() const = 0;

    // Starts (or restarts) the source's main voice on clip at startTime seconds.
    virtual void Start(const AudioSource& source, const AudioClip& clip, float startTime,
                       const AudioVoiceParams& params) = 0;
    // Ends the source's main voice and its one-shots.
    virtual void Stop(const AudioSource& source) = 0;
    virtual void Seek(const AudioSource& source, float time) = 0;
    // An extra voice mixed over the source's own; it ends by itself, or with Stop.
    // params are the source's own; the one-shot plays at params.volume × volumeScale.
    virtual void PlayOneShot(const AudioSource& source, const AudioClip& clip, const AudioVoiceParams& params,
                             float volumeScale) = 0;
    // Once per frame for every live source: apply params to its voices, let them run for
    // realDt (real frame time, so sound goes on while timeScale is 0) and report the main voice.
    virtual AudioVoiceProgress Update(const AudioSource& source, const AudioVoiceParams& params,
                                      float realDt) = 0;
    virtual void ResetForTests() {}
};

}  // namespace engine
