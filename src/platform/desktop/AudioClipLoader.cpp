// Decoding with libsndfile.
#include "platform/desktop/AudioClipLoader.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/core/Log.h"

namespace engine {

// Opens the file through libsndfile, turns away headers with no channels or sample rate, and reads
// interleaved float frames until the decoder runs dry or the length cap is reached. Anything wider
// than stereo is then folded to mono, and the samples are moved into a new AudioClip. The SNDFILE
// handle is closed by hand, so a return added between the open and the close needs its own
// sf_close.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        Log::Error("cannot read sound " + path + ": " + sf_strerror(nullptr));
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate <= 0) {
        sf_close(f);
        Log::Error("cannot read sound " + path + ": no channels or no sample rate");
        return nullptr;
    }
    const sf_count_t maxFrames =
        static_cast<sf_count_t>(AudioClip::kMaxSynthSeconds * float(info.samplerate));
    if (info.frames > maxFrames)
        Log::Warning("sound " + path + " is longer than ten minutes; the rest is cut");
    // Some decoders (MP3) only estimate frames up front, so read in blocks until the end.
    std::vector<float> samples;
    std::vector<float> block(size_t(4096) * size_t(info.channels));
    sf_count_t total = 0;
    while (total < maxFrames) {
        const sf_count_t want = std::min<sf_count_t>(4096, maxFrames - total);
        // The count is in frames, not floats, hence the factor of channels in the insert: 100
        // stereo frames append 200 values, and the rest of the block is stale.
        const sf_count_t got = sf_readf_float(f, block.data(), want);
        if (got <= 0) break;
        samples.insert(samples.end(), block.begin(), block.begin() + got * info.channels);
        total += got;
    }
    sf_close(f);
    int channels = info.channels;
    if (channels > 2) {
        std::vector<float> mono(static_cast<size_t>(total));
        for (sf_count_t i = 0; i < total; ++i) {
            float s = 0.f;
            // Summed here and divided by the channel count below, so the mix stays within its
            // inputs' range: six channels at 0.5 give 0.5, not 3.
            for (int c = 0; c < channels; ++c) s += samples[size_t(i) * channels + c];
            mono[size_t(i)] = s / float(channels);
        }
        samples = std::move(mono);
        channels = 1;
    }
    return std::make_shared<AudioClip>(std::filesystem::path(path).stem().string(), std::move(samples),
                                       info.samplerate, channels);
}

}  // namespace engine
