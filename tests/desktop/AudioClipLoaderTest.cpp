// Sound files to clips through libsndfile.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/desktop/AudioClipLoader.h"
#include "support/ScopedTempDir.h"

namespace {

// Writes short WAV files with libsndfile, loads them through LoadAudioClip and compares the clip
// with what was written, then checks that a missing file and a junk file give null and are named
// in the log. The writer gives channel c a constant level of 0.25 * (c + 1) / channels, so a wrong
// channel mix shows up in the first sample. Files live in a ScopedTempDir local to each test.
std::string WriteWav(const std::filesystem::path& file, int channels, int rate, int frames) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    std::vector<float> data(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[size_t(i) * channels + c] = 0.25f * float(c + 1) / float(channels);
    // Counts frames, not single samples, so the channel count must not be multiplied in.
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
    return file.string();
}

TEST(AudioClipLoader, WavFilesDecodeWithTheirRateChannelsAndLength) {
    engine::test::ScopedTempDir dir("clips");
    // Mono and stereo keep their channels, while four channels come out as one.
    struct Case {
        int channels;
        int expectChannels;
    } cases[] = {{1, 1}, {2, 2}, {4, 1}};
    for (const Case& c : cases) {
        const auto path =
            WriteWav(dir.Path() / ("pop" + std::to_string(c.channels) + ".wav"), c.channels, 22050, 2205);
        auto clip = engine::LoadAudioClip(path);
        ASSERT_TRUE(clip) << path;
        EXPECT_EQ(clip->channels(), c.expectChannels);
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_EQ(clip->frameCount(), 2205);
        // 2205 frames at 22050 per second last 0.1 s.
        EXPECT_NEAR(clip->length(), 0.1f, 1e-4f);
        EXPECT_EQ(clip->name, "pop" + std::to_string(c.channels));
        // 16-bit round trip; four channels are averaged into one.
        const float first =
            c.channels == 4 ? (0.0625f + 0.125f + 0.1875f + 0.25f) / 4.f : 0.25f / float(c.channels);
        // For four channels the levels add up to 0.625, so the mean is 0.15625. One 16-bit step is
        // about 0.00003, far below the tolerance.
        EXPECT_NEAR(clip->samples()[0], first, 1e-3f);
    }
}

TEST(AudioClipLoader, MissingAndCorruptFilesGiveNoClipAndSayWhich) {
    engine::test::ScopedTempDir dir("badclips");
    const auto junk = dir.Path() / "junk.ogg";
    std::ofstream(junk) << "definitely not audio";
    // Must exist before the loads, so that it captures the messages they log.
    engine::LogCapture log;
    EXPECT_EQ(engine::LoadAudioClip((dir.Path() / "absent.wav").string()), nullptr);
    EXPECT_EQ(engine::LoadAudioClip(junk.string()), nullptr);
    EXPECT_TRUE(log.Contains("absent.wav"));
    EXPECT_TRUE(log.Contains("junk.ogg"));
}

}  // namespace
