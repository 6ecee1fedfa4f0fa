// Sound data shared by sources (std::shared_ptr<AudioClip>): interleaved float PCM, or no
// samples at all for a "virtual" clip whose length is known (headless runs, streamed media).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
  public:
    // Bad arguments are repaired rather than trusted: a rate <= 0 becomes 44100, channels
    // below 1 become 1, and samples past the last whole frame are dropped (each logged).
    AudioClip(std::string name, std::vector<float> samples, int sampleRate, int channels = 1);
    // No samples, only a length (negative or NaN is 0).
    static std::shared_ptr<AudioClip> CreateVirtual(std::string name, float lengthSeconds,
                                                    int sampleRate = 44100, int channels = 1);
    // Mono, fn(t) for t in seconds from 0; results are clamped to [-1, 1] and NaN becomes
    // silence, so a careless formula cannot blow the mixer. Lengths are capped at ten minutes.
    // The samples are computed when first read: a headless run, whose device only needs the
    // length, never pays for them; so fn is kept until then and must own what it captures.
    static std::shared_ptr<AudioClip> Synthesize(std::string name, float seconds, int sampleRate,
                                                 const std::function<float(float)>& fn);

    std::string name;

    int frequency() const { return rate_; }
    int channels() const { return channels_; }
    const std::vector<float>& samples() const;
    int64_t frameCount() const { return frames_; }  // samples per channel
    float length() const { return static_cast<float>(static_cast<double>(frames_) / rate_); }
    bool isVirtual() const { return samples_.empty() && !generator_ && frames_ > 0; }
    // Unique per clip, never reused, for device-side buffer caches.
    uint64_t id() const { return id_; }

    static constexpr float kMaxSynthSeconds = 600.f;

  private:
    mutable std::vector<float> samples_;
    mutable std::function<float(float)> generator_;  // until the samples are first read
    int64_t frames_ = 0;
    int rate_ = 44100;
    int channels_ = 1;
    uint64_t id_;
};

}  // namespace engine
