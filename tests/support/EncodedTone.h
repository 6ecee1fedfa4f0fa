// A 440 Hz tone encoded by libsndfile, as the bytes a download of that file would bring.
#pragma once
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ScopedTempDir.h"

namespace engine::test {

// Encodes a sine tone with libsndfile into a temporary folder and hands the finished file back as
// a byte string. The constants pair a container with a codec for the format argument.
inline constexpr int kMp3Format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
inline constexpr int kOggFormat = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
inline constexpr int kWavFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

inline std::string EncodedTone(int format, int channels, int rate, double seconds) {
    ScopedTempDir dir("tone");
    const auto file = dir.Path() / "tone";
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    // EXPECT_NE records the failure and carries on, so this return keeps the null handle from the
    // calls below.
    if (!f) return {};
    // A frame holds one sample per channel: 0.5 s at 44100 Hz in stereo is 22050 frames and 44100
    // floats.
    const auto frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (sf_count_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i * channels + c)] =
                0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
    sf_writef_float(f, data.data(), frames);
    // Closing writes out what the encoder still holds, so it has to come before the read.
    sf_close(f);
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace engine::test
