// Clip lengths, synthesis and the repair of bad clip data.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"

using namespace engine;

namespace {

TEST(AudioClipTest, SynthesizedSamplesFollowTheFunction) {
    // Half a second at 8000 Hz makes 4000 frames. Sample 100 belongs to t = 100 / 8000 = 0.0125 s,
    // which is the time the last check feeds to the same function.
    auto clip = AudioClip::Synthesize("beep", 0.5f, 8000, [](float t) { return std::sin(t * 2000.f); });
    EXPECT_EQ(clip->name, "beep");
    EXPECT_EQ(clip->frequency(), 8000);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frameCount(), 4000);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_FALSE(clip->isVirtual());
    EXPECT_FLOAT_EQ(clip->samples()[100], std::sin(100.f / 8000.f * 2000.f));
}

// A device that only needs lengths (the headless one) never makes the samples run.
TEST(AudioClipTest, SynthesisRunsOnceAndOnlyWhenSamplesAreRead) {
    int calls = 0;
    auto clip = AudioClip::Synthesize("lazy", 0.01f, 1000, [&calls](float) {
        ++calls;
        return 0.5f;
    });
    // 0.01 s at 1000 Hz is 10 frames, worked out from length and rate alone, so the counter is
    // still 0. The first read of the samples calls the function 10 times and the second read
    // reuses the result.
    EXPECT_EQ(clip->frameCount(), 10);
    EXPECT_FLOAT_EQ(clip->length(), 0.01f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(clip->samples().size(), 10u);
    EXPECT_EQ(clip->samples().size(), 10u);
    EXPECT_EQ(calls, 10);
}

TEST(AudioClipTest, SynthesisCannotEmitNaNOrOverdrive) {
    int n = 0;
    // 0.001 s at 4000 Hz is 4 samples, so the fifth value is not reached. NaN and infinity both
    // become silence, while finite values are held within -1 to 1: 5 turns into 1 and -5 into -1.
    auto clip = AudioClip::Synthesize("wild", 0.001f, 4000, [&n](float) {
        const float v[] = {NAN, 5.f, -5.f, INFINITY, 0.25f};
        return v[n++ % 5];
    });
    ASSERT_EQ(clip->samples().size(), 4u);
    EXPECT_EQ(clip->samples(), (std::vector<float>{0.f, 1.f, -1.f, 0.f}));
}

TEST(AudioClipTest, BadLengthsAndRatesAreRepaired) {
    struct Case {
        const char* what;
        float seconds;
        int rate;
        float length;
        int frequency;
    };
    // A negative or NaN length becomes 0, a rate of 0 or less becomes 44100, and a huge length is
    // cut to kMaxSynthSeconds. The good half of each pair is kept.
    const Case cases[] = {
        {"negative length", -2.f, 1000, 0.f, 1000},
        {"NaN length", NAN, 1000, 0.f, 1000},
        {"zero rate", 1.f, 0, 1.f, 44100},
        {"negative rate", 0.5f, -5, 0.5f, 44100},
        {"absurd length", 1e9f, 100, AudioClip::kMaxSynthSeconds, 100},
    };
    for (const Case& c : cases) {
        LogCapture log;
        // No function is passed; the test reads only length and frequency, which need no samples.
        auto clip = AudioClip::Synthesize("bad", c.seconds, c.rate, nullptr);
        EXPECT_FLOAT_EQ(clip->length(), c.length) << c.what;
        EXPECT_EQ(clip->frequency(), c.frequency) << c.what;
    }
}

TEST(AudioClipTest, VirtualClipsHaveLengthWithoutSamples) {
    auto clip = AudioClip::CreateVirtual("ad", 30.f, 48000, 2);
    EXPECT_TRUE(clip->isVirtual());
    EXPECT_TRUE(clip->samples().empty());
    EXPECT_FLOAT_EQ(clip->length(), 30.f);
    // A negative length does not produce a virtual clip, so callers can tell the two apart by
    // isVirtual.
    EXPECT_FALSE(AudioClip::CreateVirtual("none", -1.f)->isVirtual());
}

TEST(AudioClipTest, PartialStereoFrameIsDropped) {
    LogCapture log;
    // Five samples in two channels make two whole frames and one leftover, which is dropped. Two
    // frames at a rate of 2 last 1 s, and the log names the clip that was cut.
    AudioClip clip("stereo", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 2, 2);
    EXPECT_EQ(clip.samples().size(), 4u);
    EXPECT_EQ(clip.frameCount(), 2);
    EXPECT_FLOAT_EQ(clip.length(), 1.f);
    EXPECT_TRUE(log.Contains("stereo"));
}

}  // namespace
