// The OpenAL device behind AudioSource, on OpenAL Soft's null output so it runs anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "EngineFixture.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/desktop/OpenAlDevice.h"
#include "support/EncodedTone.h"

namespace {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;
using engine::OpenAlDevice;

// Drives an AudioSource through the OpenAL device frame by frame and reads back what its main
// voice is doing. SetUp gives the device to AudioSystem and builds a speaker holding a short tone;
// a test then changes source or listener fields, steps frames and asks State() for the result.
// Starting and stopping show in the voice count straight after the call, while gain, pitch, loop
// and pause are read once a frame has passed. The PCM conversion test at the end is static and
// needs no device.
class OpenAlDeviceTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set before the process's first ALC call, which is where OpenAL Soft picks a driver.
        setenv("ALSOFT_DRIVERS", "null", 1);
        auto dev = std::make_unique<OpenAlDevice>();
        // A skip here leaves device and source null. The test body is not run then, but TearDown
        // still is, so it must not use either of them.
        if (!dev->Open()) GTEST_SKIP() << "OpenAL Soft could not open even its null output";
        // Taken before the move below, since AudioSystem owns the device from then on. The raw
        // pointer holds until TearDown replaces the device.
        device = dev.get();
        engine::AudioSystem::SetDevice(std::move(dev));
        source = engine::GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->playOnAwake = false;
        tone = AudioClip::Synthesize("tone", 2.f, 22050,
                                     [](float t) { return 0.3f * std::sin(6.283f * 440.f * t); });
        source->clip = tone;
    }
    void TearDown() override {
        // Other suites expect the null device back.
        engine::AudioSystem::SetDevice(nullptr);
        EngineTest::TearDown();
    }
    OpenAlDevice::VoiceState State() {
        OpenAlDevice::VoiceState s;
        // Keeps the device's answer, so a test that depends on a voice existing can assert has
        // right after this call.
        has = device->MainVoiceState(*source, s);
        return s;
    }
    OpenAlDevice* device = nullptr;
    AudioSource* source = nullptr;
    std::shared_ptr<AudioClip> tone;
    bool has = false;
};

TEST_F(OpenAlDeviceTest, PlayStopAndOneShotsMakeAndEndVoices) {
    source->Play();
    Frames(1);
    OpenAlDevice::VoiceState s = State();
    ASSERT_TRUE(has);
    EXPECT_TRUE(s.playing);
    EXPECT_TRUE(source->isPlaying());
    source->PlayOneShot(tone, 0.5f);
    // The main voice plus the one-shot: a one-shot plays beside Play()'s voice and does not
    // replace it.
    EXPECT_EQ(device->activeVoices(), 2);
    source->Stop();
    EXPECT_EQ(device->activeVoices(), 0);
    EXPECT_FALSE(source->isPlaying());
    // Disabling the object stops its voices too.
    source->Play();
    source->gameObject()->SetActive(false);
    EXPECT_EQ(device->activeVoices(), 0);
}

TEST_F(OpenAlDeviceTest, VolumePitchAndLoopFollowTheSourceAndListener) {
    source->volume = 0.8f;
    source->pitch = 1.5f;
    source->loop = true;
    source->Play();
    Frames(1);
    OpenAlDevice::VoiceState s = State();
    EXPECT_NEAR(s.gain, 0.8f, 1e-4f);
    EXPECT_NEAR(s.pitch, 1.5f, 1e-4f);
    EXPECT_TRUE(s.loop);

    AudioListener::volume = 0.5f;
    Frames(1);
    // Source and listener volume multiply: 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(State().gain, 0.4f, 1e-4f);
    source->ignoreListenerVolume = true;
    Frames(1);
    EXPECT_NEAR(State().gain, 0.8f, 1e-4f);
    source->mute = true;
    Frames(1);
    EXPECT_NEAR(State().gain, 0.f, 1e-6f);
}

// A downloaded ad: a stereo MP3 decoded in memory uploads and plays over a paused, silenced
// listener at its own volume.
TEST_F(OpenAlDeviceTest, DecodedAdPlaysThroughTheListenersPauseAndVolume) {
    std::string error;
    source->clip = engine::AudioDecoder::Decode(
        "ad", engine::test::EncodedTone(engine::test::kMp3Format, 2, 44100, 1.0), &error);
    ASSERT_TRUE(source->clip) << error;
    source->ignoreListenerPause = true;
    source->ignoreListenerVolume = true;
    source->volume = 0.7f;
    AudioListener::pause = true;
    AudioListener::volume = 0.f;
    source->Play();
    Frames(2);
    OpenAlDevice::VoiceState s = State();
    ASSERT_TRUE(has) << "the decoded clip got a voice with samples";
    EXPECT_TRUE(s.playing);
    // Had the listener's zero volume counted, the gain would be 0.7 * 0 = 0.
    EXPECT_NEAR(s.gain, 0.7f, 1e-4f);
}

TEST_F(OpenAlDeviceTest, ListenerPauseHoldsVoicesUnlessTheSourceIgnoresIt) {
    source->Play();
    AudioListener::pause = true;
    Frames(1);
    EXPECT_TRUE(State().paused);
    EXPECT_TRUE(source->isPlaying());  // paused by the listener still counts as playing
    source->ignoreListenerPause = true;
    Frames(1);
    EXPECT_TRUE(State().playing);
    // Both listener settings go back before Pause(), so the source's own pause is the one in force
    // when the next frame runs.
    source->ignoreListenerPause = false;
    AudioListener::pause = false;
    source->Pause();
    Frames(1);
    EXPECT_TRUE(State().paused);
    source->UnPause();
    Frames(1);
    EXPECT_TRUE(State().playing);
}

TEST_F(OpenAlDeviceTest, PitchZeroHoldsTheVoiceInsteadOfFailing) {
    source->pitch = 0.f;
    source->Play();
    Frames(1);
    const OpenAlDevice::VoiceState s = State();
    EXPECT_TRUE(s.paused);
    // Zero is not handed on as the voice's pitch: the voice is paused and keeps a positive one.
    EXPECT_GT(s.pitch, 0.f);
}

TEST_F(OpenAlDeviceTest, ClipsWithoutSamplesKeepTimeAndEnd) {
    // A virtual clip has a length but no samples, so the device has nothing to upload and must
    // keep the time itself.
    source->clip = AudioClip::CreateVirtual("stream", 0.5f);
    source->Play();
    Frames(12);  // 0.2 s
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 0.02f);
    EXPECT_FALSE(device->MainVoiceState(*source, *std::make_unique<OpenAlDevice::VoiceState>()));
    // 42 frames in all make 0.7 s, past the clip's 0.5 s.
    Frames(30);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(device->activeVoices(), 0);
}

// The scale is 32767 on both sides, so -1 gives -32767, and 0.5 gives 16383.5, rounded to 16384.
// Finite values beyond the range are clamped, but infinities become silence like NaN, not full
// scale.
TEST(OpenAlPcm, FloatSamplesBecomeClampedSixteenBit) {
    struct Case {
        float in;
        int16_t out;
    } cases[] = {{0.f, 0},      {1.f, 32767}, {-1.f, -32767}, {2.5f, 32767}, {-7.f, -32767},
                 {0.5f, 16384}, {NAN, 0},     {INFINITY, 0},  {-INFINITY, 0}};
    std::vector<float> in;
    for (const Case& c : cases) in.push_back(c.in);
    std::vector<int16_t> out;
    OpenAlDevice::ToPcm16(in, out);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i], cases[i].out) << "sample " << cases[i].in;
}

}  // namespace
