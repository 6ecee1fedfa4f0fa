// Sound bodies decoded in memory: the formats an ad comes in, the limits, damaged bodies, and
// a decoded ad playing headless for its true length whatever the listener does.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/core/GameObject.h"
#include "support/EncodedTone.h"

using engine::AudioDecoder;

// libsndfile 1.2.0 leaks the Vorbis header state of an Ogg stream it fails to open (a few KB per
// damaged body, inside the library); the leak checker of the sanitizer build is told so here,
// next to the test that feeds it such bodies.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:vorbis_info_init\n";
}

namespace {

constexpr int kMp3 = engine::test::kMp3Format;
constexpr int kOgg = engine::test::kOggFormat;
constexpr int kWav = engine::test::kWavFormat;

std::string Encode(int format, int channels, int rate, double seconds) {
    return engine::test::EncodedTone(format, channels, rate, seconds);
}

float Peak(const engine::AudioClip& clip) {
    float peak = 0.f;
    for (float s : clip.samples()) peak = std::max(peak, std::abs(s));
    return peak;
}

TEST(AudioDecoder, DecodesTheFormatsAnAdComesIn) {
    struct Case {
        const char* what;
        int format;
        int channels;
        int rate;
        int expectChannels;
        float lengthSlack;  // lossy coders pad or trim a little at the ends
    } cases[] = {
        {"mp3 mono", kMp3, 1, 44100, 1, 0.06f},
        {"mp3 stereo", kMp3, 2, 48000, 2, 0.06f},
        {"ogg stereo", kOgg, 2, 44100, 2, 0.01f},
        {"wav mono", kWav, 1, 8000, 1, 1e-4f},
        {"wav six channels to mono", kWav, 6, 48000, 1, 1e-4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Encode(c.format, c.channels, c.rate, 1.5);
        ASSERT_FALSE(bytes.empty());
        std::string error;
        auto clip = AudioDecoder::Decode("ad", bytes, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name, "ad");
        EXPECT_EQ(clip->channels(), c.expectChannels);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_NEAR(clip->length(), 1.5f, c.lengthSlack);
        EXPECT_NEAR(Peak(*clip), 0.5f, 0.05f) << "the tone came through";
        EXPECT_FALSE(clip->isVirtual());
    }
}

TEST(AudioDecoder, RefusesBodiesBeyondItsLimitsOrNotSound) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"text", "<VAST version=\"3.0\"></VAST>", "not a sound"},
        {"nine channels", Encode(kWav, 9, 8000, 0.1), "9 channels"},
        {"too slow a rate", Encode(kWav, 1, 4000, 0.1), "4000 Hz"},
        {"too fast a rate", Encode(kWav, 1, 200000, 0.01), "200000 Hz"},
        {"over ten minutes", Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 600.5), "ten minutes"},
        {"an mp3 over ten minutes", Encode(kMp3, 1, 8000, 600.5), "ten minutes"},
        {"a header and no audio", Encode(kWav, 1, 8000, 0.0), "no audio"},
        {"more samples than a clip holds", Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 192000, 90.0),
         "more samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(AudioDecoder::Decode("ad", c.bytes, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("'ad'"), std::string::npos) << error;
        EXPECT_EQ(AudioDecoder::Decode("ad", c.bytes, nullptr), nullptr) << "no error out is fine";
    }
    // Exactly at the limits still plays.
    std::string error;
    EXPECT_TRUE(AudioDecoder::Decode("ad", Encode(kWav, 8, 192000, 0.01), &error)) << error;
    EXPECT_TRUE(AudioDecoder::Decode("ad", Encode(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 600.0), &error))
        << error;
}

// A download cut short or mangled on the way must give a clip or a reason, never a crash or
// a read outside the body (run under the address sanitizer).
TEST(AudioDecoder, CutAndMangledBodiesGiveAClipOrAReason) {
    std::mt19937 random(7);
    for (int format : {kMp3, kOgg, kWav}) {
        const std::string whole = Encode(format, 2, 22050, 0.5);
        ASSERT_FALSE(whole.empty());
        std::vector<std::string> bodies;
        for (size_t cut :
             {size_t(1), size_t(4), size_t(12), size_t(44), size_t(200), whole.size() / 3, whole.size() - 1})
            bodies.push_back(whole.substr(0, std::min(cut, whole.size())));
        for (int round = 0; round < 40; ++round) {
            std::string mangled = whole;
            const int flips = 1 + round % 16;
            for (int i = 0; i < flips; ++i)
                mangled[random() % mangled.size()] = static_cast<char>(random() & 0xff);
            bodies.push_back(std::move(mangled));
        }
        std::string noise(4096, '\0');
        for (char& b : noise) b = static_cast<char>(random() & 0xff);
        bodies.push_back(whole.substr(0, 64) + noise);
        for (const std::string& body : bodies) {
            std::string error;
            auto clip = AudioDecoder::Decode("ad", body, &error);
            if (clip) {
                EXPECT_GT(clip->frameCount(), 0);
                EXPECT_LE(clip->length(), AudioDecoder::kMaxSeconds);
                for (float s : clip->samples()) ASSERT_TRUE(std::isfinite(s));
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

class DecodedAdPlayback : public EngineTest {};

// An ad plays over a paused, quietened game: its source ignores the listener, so headless it
// runs for the clip's decoded length at its own volume, one-shots included.
TEST_F(DecodedAdPlayback, IgnoresTheListenersPauseAndVolumeAndEndsOnTime) {
    std::string error;
    auto clip = AudioDecoder::Decode("ad", Encode(kMp3, 2, 44100, 1.0), &error);
    ASSERT_TRUE(clip) << error;
    auto* ad = engine::GameObject::Create("Ad")->AddComponent<engine::AudioSource>();
    ad->playOnAwake = false;
    ad->ignoreListenerPause = true;
    ad->ignoreListenerVolume = true;
    ad->volume = 0.9f;
    ad->clip = clip;
    engine::AudioListener::pause = true;
    engine::AudioListener::volume = 0.f;
    ad->Play();
    ad->PlayOneShot(clip, 0.5f);
    Frames(10, 0.05f);
    engine::NullAudioDevice& device = *engine::AudioSystem::nullDevice();
    EXPECT_TRUE(ad->isPlaying());
    EXPECT_NEAR(ad->time(), 0.5f, 1e-4f);
    EXPECT_NEAR(device.voiceVolume(*ad), 0.9f, 1e-6f);
    EXPECT_EQ(device.activeVoices(), 2);
    ASSERT_EQ(device.Played().size(), 2u);
    EXPECT_NEAR(device.Played()[1].volume, 0.45f, 1e-6f);
    float played = 0.5f;
    while (ad->isPlaying() && played < 5.f) {
        Frames(1, 0.05f);
        played += 0.05f;
    }
    EXPECT_FALSE(ad->isPlaying());
    EXPECT_NEAR(played, clip->length(), 0.05f + 1e-3f);
    EXPECT_EQ(device.activeVoices(), 0);
}

}  // namespace
