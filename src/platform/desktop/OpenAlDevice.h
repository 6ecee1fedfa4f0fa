// The desktop sound device: OpenAL Soft voices playing AudioClip PCM. One OpenAL source per
// voice (a source's main clip and each of its one-shots), one buffer per clip, kept while the
// device lives. Where the machine has no sound output it plays into OpenAL Soft's null output,
// so the game's timing of sounds is the same with or without speakers.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/audio/IAudioDevice.h"

namespace engine {

class OpenAlDevice final : public IAudioDevice {
  public:
    OpenAlDevice() = default;
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;
    ~OpenAlDevice() override;

    // Opens the default output, or the null output when none can exist here (no sound
    // server, no sound card; checked before OpenAL starts, as it picks its driver only once).
    // False (logged) when even that fails; the caller keeps the null device then.
    bool Open();
    bool isNullOutput() const { return nullOutput_; }

    const char* name() const override { return "openal"; }
    void Start(const AudioSource& source, const AudioClip& clip, float startTime,
               const AudioVoiceParams& params) override;
    void Stop(const AudioSource& source) override;
    void Seek(const AudioSource& source, float time) override;
    void PlayOneShot(const AudioSource& source, const AudioClip& clip, const AudioVoiceParams& params,
                     float volumeScale) override;
    AudioVoiceProgress Update(const AudioSource& source, const AudioVoiceParams& params,
                              float realDt) override;
    void ResetForTests() override;

    int activeVoices() const { return static_cast<int>(voices_.size()); }
    // What OpenAL was told for the source's main voice; false when it has no sounding voice.
    struct VoiceState {
        bool playing = false;
        bool paused = false;
        bool loop = false;
        float gain = 0.f;
        float pitch = 1.f;
    };
    bool MainVoiceState(const AudioSource& source, VoiceState& out) const;

    // The PCM OpenAL is given: float samples to 16-bit, clamped (NaN is silence).
    static void ToPcm16(const std::vector<float>& samples, std::vector<int16_t>& out);
    // True when this process should ask OpenAL for its null output: ALSOFT_DRIVERS is unset and
    // no sound server socket or sound card is visible.
    static bool ShouldUseNullOutput();

  private:
    struct Voice {
        uint64_t source = 0;
        unsigned al = 0;    // 0 for a clip without samples, which only keeps time
        float scale = 1.f;  // one-shot volume scale
        float length = 0.f;
        float time = 0.f;  // kept for sample-less clips
        bool oneShot = false;
        bool loop = false;
        bool paused = false;
    };
    unsigned BufferFor(const AudioClip& clip);
    unsigned AcquireSource();
    void ReleaseVoice(Voice& v);
    void Apply(Voice& v, const AudioVoiceParams& params);
    void StartVoice(Voice& v, const AudioClip& clip, float startTime, const AudioVoiceParams& params);

    void* device_ = nullptr;
    void* context_ = nullptr;
    bool nullOutput_ = false;
    std::vector<Voice> voices_;
    std::vector<unsigned> freeSources_;
    std::unordered_map<uint64_t, unsigned> buffers_;
    std::vector<int16_t> pcm_;
};

}  // namespace engine
