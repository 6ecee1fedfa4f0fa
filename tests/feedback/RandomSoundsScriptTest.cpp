// The ambience: a clip from its list every ten seconds, every clip reachable, the player's
// sound-off heard as silence without losing the beat, and an empty setup left quiet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "feedback/Audio_Manager.h"
#include "feedback/RandomSoundsScript.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"

namespace {

// Lets the ambience script run against the null audio device and counts how often its clips were
// played. Make builds the script with numbered clips, Seconds turns a time into frames, and Heard
// adds up the device's count over those clips. Because the clip is picked at random, most checks
// use that sum and not one particular clip.
class RandomSoundsScriptTest : public EngineTest {
  protected:
    void TearDown() override {
        EngineTest::TearDown();
        // The instance pointer is static and would still point at this test's manager in the next
        // one.
        Audio_Manager::instance = nullptr;
    }
    RandomSoundsScript* Make(int clips, bool withSource = true) {
        auto* go = engine::GameObject::Create("Ambience");
        auto* script = go->AddComponent<RandomSoundsScript>();
        // Without a source, randomSound stays unset, which is the half-configured case one test
        // needs.
        if (withSource) {
            auto* source = go->AddComponent<engine::AudioSource>();
            source->playOnAwake = false;
            script->randomSound = source;
        }
        for (int i = 0; i < clips; ++i)
            script->audioSources.push_back(
                engine::AudioClip::CreateVirtual("Ambient" + std::to_string(i), 0.5f));
        return script;
    }
    static int Heard(int clips) {
        int n = 0;
        for (int i = 0; i < clips; ++i)
            n += engine::AudioSystem::nullDevice()->PlayedCount("Ambient" + std::to_string(i));
        return n;
    }
    // Adding a half rounds to the nearest frame; a plain cast could turn a product just under 594
    // into 593.
    static void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
};

TEST_F(RandomSoundsScriptTest, EveryTenSecondsOneClipAndOverTimeEachOfThem) {
    Make(3);
    // 9.9 s and then 10.1 s bracket the first beat. The 290 s after that end at 300.1 s, just past
    // the thirtieth.
    Seconds(9.9f);
    EXPECT_EQ(Heard(3), 0);
    Seconds(0.2f);
    EXPECT_EQ(Heard(3), 1);
    Seconds(10.f * 29);
    EXPECT_EQ(Heard(3), 30);
    // If the draw is even, a given clip is missed thirty times in a row with a chance of (2/3)^30,
    // about one in 190 000.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(engine::AudioSystem::nullDevice()->PlayedCount("Ambient" + std::to_string(i)), 0) << i;
}

TEST_F(RandomSoundsScriptTest, SoundOffIsSilenceAndTheBeatGoesOn) {
    auto* audio = engine::GameObject::Create("Audio")->AddComponent<Audio_Manager>();
    Make(2);
    audio->soundMute = true;
    // The beats at 10 and 20 s pass in silence. The next ten seconds hold just the beat at 30 s,
    // so a count of one also shows that the missed clips are not played later.
    Seconds(25.f);
    EXPECT_EQ(Heard(2), 0);
    audio->soundMute = false;
    Seconds(10.f);
    EXPECT_EQ(Heard(2), 1) << "back on the next beat";
}

TEST_F(RandomSoundsScriptTest, NoClipsOrNoSourceStayQuiet) {
    Make(0);
    Make(2, false);
    // Long enough for two beats of either script.
    Seconds(21.f);
    EXPECT_EQ(Heard(2), 0);
}

// A seeded run draws the same game randomness whether the ambience plays or not.
TEST_F(RandomSoundsScriptTest, TheGamesRandomStreamIsLeftAlone) {
    engine::Random::InitState(5);
    // The reference draw. The same seed is set again before the ambience runs, so a draw taken
    // from this stream by the script would change the last result.
    const int expected = engine::Random::Range(0, 1000000);
    engine::Random::InitState(5);
    Make(3);
    Seconds(31.f);
    // Makes sure clips were really picked; a silent run would leave the stream alone for the wrong
    // reason.
    EXPECT_EQ(Heard(3), 3);
    EXPECT_EQ(engine::Random::Range(0, 1000000), expected);
}

}  // namespace
