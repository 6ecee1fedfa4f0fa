// Clip construction, validation and synthesis.
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace engine {
namespace {
// Clips come from ready samples, from a bare length, or from a formula that is evaluated later.
// All three go through the constructor, which repairs the rate and channel count and takes the
// next id; the two factories then set the frame count themselves, since they pass no samples. Ids
// start at 1, so 0 never belongs to a clip until the counter wraps.
uint64_t gNextClipId = 1;

int CheckedClipRate(const std::string& name, int rate) {
    if (rate > 0) return rate;
    Log::Warning("AudioClip '" + name + "': sample rate " + std::to_string(rate) +
                 " is not positive; using 44100");
    return 44100;
}

int CheckedClipChannels(const std::string& name, int channels) {
    if (channels >= 1) return channels;
    Log::Warning("AudioClip '" + name + "': " + std::to_string(channels) + " channels; using 1");
    return 1;
}
}  // namespace

AudioClip::AudioClip(std::string n, std::vector<float> samples, int sampleRate, int channels)
    : name(std::move(n)), samples_(std::move(samples)), id_(gNextClipId++) {
    // Rate and channels are repaired before use, so the modulo and division below never see zero.
    // Messages use the member name, because n has been moved from.
    rate_ = CheckedClipRate(name, sampleRate);
    channels_ = CheckedClipChannels(name, channels);
    if (samples_.size() % static_cast<size_t>(channels_) != 0) {
        Log::Warning("AudioClip '" + name + "': " + std::to_string(samples_.size()) +
                     " samples do not fill whole " + std::to_string(channels_) +
                     "-channel frames; dropping the remainder");
        // Seven samples in two channels leave a remainder of 1, so six stay and make three frames.
        samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
    }
    frames_ = static_cast<int64_t>(samples_.size() / static_cast<size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::CreateVirtual(std::string name, float lengthSeconds, int sampleRate,
                                                    int channels) {
    auto clip = std::make_shared<AudioClip>(std::move(name), std::vector<float>{}, sampleRate, channels);
    const float seconds = std::isfinite(lengthSeconds) ? std::max(0.f, lengthSeconds) : 0.f;
    // Uses the repaired rate: half a second with a rate of 0 becomes 22050 frames at 44100.
    clip->frames_ = static_cast<int64_t>(std::llround(static_cast<double>(seconds) * clip->rate_));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Synthesize(std::string name, float seconds, int sampleRate,
                                                 const std::function<float(float)>& fn) {
    // Checked here first, so the constructor receives a valid rate and does not log the same
    // warning again.
    const int rate = CheckedClipRate(name, sampleRate);
    float s = std::isfinite(seconds) ? std::max(0.f, seconds) : 0.f;
    if (s > kMaxSynthSeconds) {
        Log::Warning("AudioClip '" + name + "': " + std::to_string(s) +
                     " s is longer than a synthesized clip may be; capped");
        s = kMaxSynthSeconds;
    }
    auto clip = std::make_shared<AudioClip>(std::move(name), std::vector<float>{}, rate, 1);
    clip->frames_ = std::llround(static_cast<double>(s) * rate);
    // An empty fn becomes silence rather than no generator, because a clip without one would count
    // as virtual.
    clip->generator_ = fn ? fn : [](float) { return 0.f; };
    return clip;
}

const std::vector<float>& AudioClip::samples() const {
    // The first read fills the mutable buffer despite the const; later reads return it as it is.
    if (generator_) {
        samples_.resize(static_cast<size_t>(frames_));
        for (size_t i = 0; i < samples_.size(); ++i) {
            // Time is derived from the index in double, so rounding does not build up over a long
            // clip: sample 22050 at 44100 is exactly 0.5 s.
            const float v = generator_(static_cast<float>(static_cast<double>(i) / rate_));
            samples_[i] = std::isfinite(v) ? std::clamp(v, -1.f, 1.f) : 0.f;
        }
        // Marks the samples as computed and releases whatever the formula captured.
        generator_ = nullptr;
    }
    return samples_;
}

}  // namespace engine
