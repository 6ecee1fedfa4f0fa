// The scene's silence during an ad and the pause for a low device volume.
#include <gtest/gtest.h>

#include "AdFixture.h"
#include "core/GameFlow.h"

namespace adtest {
namespace {

class AdAudioTest : public AdTest {
  public:
    engine::AudioSource* Source(const char* name, float volume) {
        auto* s = engine::GameObject::Create(name)->AddComponent<engine::AudioSource>();
        s->volume = volume;
        return s;
    }
    engine::AudioSource* latecomer = nullptr;
};

TEST_F(AdAudioTest, MuteSilencesEveryOtherSourceAndRestorePutsTheirVolumesBack) {
    BuildPlayer();
    auto* music = Source("Music", 0.8f);
    auto* steps = Source("Steps", 0.3f);
    player->adAudioSource->volume = 0.9f;
    audioGo->SetActive(true);  // the ad's own source stays as it is, even when live
    player->ToggleSceneAudio(false);
    EXPECT_EQ(music->volume, 0.f);
    EXPECT_EQ(steps->volume, 0.f);
    EXPECT_EQ(player->adAudioSource->volume, 0.9f);
    player->ToggleSceneAudio(true);
    EXPECT_FLOAT_EQ(music->volume, 0.8f);
    EXPECT_FLOAT_EQ(steps->volume, 0.3f);
    EXPECT_EQ(player->adAudioSource->volume, 0.9f);
}

TEST_F(AdAudioTest, RestoreTableOfWhatHappensBetweenMuteAndRestore) {
    struct Case {
        const char* name;
        std::function<void(AdAudioTest&, engine::AudioSource*& music)> between;  // may set latecomer
        float musicAfter;                                                        // -1: the source is gone
        float latecomerAfter;                                                    // -1: none made
    } cases[] = {
        {"nothing", [](AdAudioTest&, engine::AudioSource*&) {}, 0.8f, -1.f},
        // The second capture would read the zeros of the first and leave the game silent.
        {"muted again", [](AdAudioTest& t, engine::AudioSource*&) { t.player->ToggleSceneAudio(false); },
         0.8f, -1.f},
        {"source destroyed",
         [](AdAudioTest&, engine::AudioSource*& music) {
             engine::DestroyImmediate(music->gameObject());
             music = nullptr;
         },
         -1.f, -1.f},
        {"source created",
         [](AdAudioTest& t, engine::AudioSource*&) { t.latecomer = t.Source("Latecomer", 0.4f); }, 0.8f,
         0.4f},
        // Made during the ad and caught by a second mute: silenced, then given its own volume back.
        {"source created, muted again",
         [](AdAudioTest& t, engine::AudioSource*&) {
             t.latecomer = t.Source("Latecomer", 0.4f);
             t.player->ToggleSceneAudio(false);
         },
         0.8f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildPlayer();
        engine::AudioSource* music = Source("Music", 0.8f);
        player->ToggleSceneAudio(false);
        c.between(*this, music);
        player->ToggleSceneAudio(true);
        if (c.musicAfter >= 0.f) {
            EXPECT_FLOAT_EQ(music->volume, c.musicAfter);
        }
        if (c.latecomerAfter >= 0.f) {
            ASSERT_TRUE(latecomer);
            EXPECT_FLOAT_EQ(latecomer->volume, c.latecomerAfter);
        }
        latecomer = nullptr;
        engine::Engine::ResetForTests();
        ResetAll();
    }
}

TEST_F(AdAudioTest, ARestoreWithoutAMuteOrASecondRestoreLeavesVolumesAlone) {
    BuildPlayer();
    auto* music = Source("Music", 0.8f);
    player->ToggleSceneAudio(true);
    EXPECT_FLOAT_EQ(music->volume, 0.8f);
    player->ToggleSceneAudio(false);
    player->ToggleSceneAudio(true);
    // The sound setting turns the game off after the ad; a late failure event restores again.
    music->volume = 0.f;
    player->ToggleSceneAudio(true);
    EXPECT_EQ(music->volume, 0.f);
}

class VolumeWatchTest : public AdTest {
  protected:
    // An audio ad playing with the volume flag as given, at `steps` of `maximum`.
    void StartAd(int steps, int maximum, bool flag, float threshold = 0.3f) {
        BuildAll();
        Listen();
        player->minVolumePercentage = threshold;
        engine::Device::ScriptMediaVolume(steps, maximum);
        Serve("/ad.mp3", Wav(6.f));
        Serve("/tag", InlineVast(Url("/ad.mp3")));
        ConfigureTags("/tag", "/tag", flag ? ", \"flag_ad_volume\": 1" : ", \"flag_ad_volume\": 0");
        bridge->LoadAdNormal();
        ASSERT_TRUE(FramesUntil([&] { return events.start > 0; }, 120));
        for (int i = 0; i < 60; ++i) Frame();
    }
};

TEST_F(VolumeWatchTest, TheAdPausesBelowTheThresholdOnly) {
    struct Case {
        const char* name;
        int steps, maximum;
        bool flag;
        float threshold;
        bool paused;
    } cases[] = {
        {"4 of 15", 4, 15, true, 0.3f, true},
        {"5 of 15", 5, 15, true, 0.3f, false},
        {"exactly the threshold", 6, 15, true, 0.4f, false},
        {"flag off at 0", 0, 15, false, 0.3f, false},
        {"no volume steps", 0, 0, true, 0.3f, false},
        {"full", 15, 15, true, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAd(c.steps, c.maximum, c.flag, c.threshold);
        EXPECT_EQ(player->adAudioSource->isPaused(), c.paused);
        EXPECT_EQ(player->adAudioSource->isPlaying(), !c.paused);
        EXPECT_EQ(warning->activeSelf(), c.paused);
        EXPECT_EQ(player->Ad_SecondsRun() > 0.9f, !c.paused);
        engine::Engine::ResetForTests();
        ResetAll();
        events = {};
    }
}

TEST_F(VolumeWatchTest, TurningTheVolumeDownPausesAndUpResumesFromTheSamePlace) {
    StartAd(10, 15, true);
    ASSERT_TRUE(player->adAudioSource->isPlaying());
    engine::Device::ScriptMediaVolume(2, 15);
    Frame();
    const float at = player->Ad_SecondsRun();
    for (int i = 0; i < 300; ++i) Frame();  // five seconds at low volume
    EXPECT_TRUE(warning->activeSelf());
    EXPECT_EQ(player->Ad_SecondsRun(), at);
    EXPECT_EQ(events.complete, 0);
    EXPECT_EQ(engine::Time::timeScale, 0.f);
    engine::Device::ScriptMediaVolume(9, 15);
    Frame();
    Frame();
    EXPECT_FALSE(warning->activeSelf());
    EXPECT_GT(player->Ad_SecondsRun(), at);
    EXPECT_LT(player->Ad_SecondsRun(), at + 0.1f);
    ASSERT_TRUE(FramesUntil([&] { return events.complete > 0; }, 8 * 60));
    EXPECT_EQ(events.order, "LSC");
    // 6 s of sound, 5 s paused.
    EXPECT_NEAR(events.completeRealTime - events.startRealTime, 11.0, 0.1);
    EXPECT_EQ(engine::Time::timeScale, 1.f);
}

TEST_F(VolumeWatchTest, AnAdThatFailsWhilePausedTakesTheWarningDown) {
    StartAd(1, 15, true);
    // A warning of its own, so that it outlives the player's object going inactive.
    engine::GameObject* own = engine::GameObject::Create("Warning");
    player->LowVolumeWarning = own;
    Frame();
    ASSERT_TRUE(own->activeSelf());
    player->gameObject()->SetActive(false);
    EXPECT_EQ(events.order, "LSF");
    EXPECT_FALSE(own->activeSelf());
    EXPECT_EQ(engine::Time::timeScale, 1.f);
}

}  // namespace
}  // namespace adtest
