// Source playback on the null device: real-time advance, end and loop, pitch, pause by source
// and by listener, listener volume, one-shots, and what the device was asked to play.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

using namespace engine;

namespace {

class AudioSourceTest : public EngineTest {
  protected:
    // Virtual clips have a length but no samples, which is enough to follow playback time. The
    // short one serves the tests that must reach a clip's end, the long one those that must not.
    std::shared_ptr<AudioClip> twoSeconds = AudioClip::CreateVirtual("music", 2.f);
    std::shared_ptr<AudioClip> halfSecond = AudioClip::CreateVirtual("pop", 0.5f);

    // Makes a source on an object of its own with playOnAwake turned off, so a test has only the
    // playback it starts itself. The object's name is what the device log reports as the source.
    AudioSource* Source(std::shared_ptr<AudioClip> clip, const char* name = "Speaker") {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }
    static NullAudioDevice& Device() { return *AudioSystem::nullDevice(); }
    // Ten frames of 0.05 s: exact in binary steps small enough to stay clear of clip ends.
    static void Seconds(float s) { Frames(static_cast<int>(std::lround(s / 0.05f)), 0.05f); }
};

TEST_F(AudioSourceTest, KeepsPlayingInRealTimeWhileGameTimeIsStopped) {
    AudioSource* s = Source(twoSeconds);
    s->Play();
    // A time scale of 0 stops game time, yet ten frames of 0.05 s must still move the clip by 0.5
    // s.
    Time::timeScale = 0.f;
    Seconds(0.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
}

TEST_F(AudioSourceTest, EndLoopAndPitch) {
    struct Case {
        const char* what;
        bool loop;
        float pitch;
        float after;
        bool playing;
        float time;
    };
    // The clip lasts 0.5 s and its position is elapsed time times pitch, wrapped when looping.
    // After 2.2 s it has gone round four times and stands at 0.2. At pitch 2, 0.3 s covers 0.6 s
    // of clip and ends it. A pitch of 10 is held at 3, so 0.1 s covers 0.3 s.
    const Case cases[] = {
        {"runs", false, 1.f, 0.3f, true, 0.3f},
        {"stops at the end and rewinds", false, 1.f, 0.7f, false, 0.f},
        {"loops round", true, 1.f, 0.7f, true, 0.2f},
        {"loops many times", true, 1.f, 2.2f, true, 0.2f},
        {"double pitch runs twice as fast", false, 2.f, 0.2f, true, 0.4f},
        {"double pitch ends twice as soon", false, 2.f, 0.3f, false, 0.f},
        {"zero pitch holds still", false, 0.f, 1.f, true, 0.f},
        {"pitch above 3 is held at 3", true, 10.f, 0.1f, true, 0.3f},
    };
    for (const Case& c : cases) {
        // Each case needs a clean engine, or a source still looping from the case before would go
        // on playing beside the new one.
        Engine::ResetForTests();
        AudioSource* s = Source(halfSecond);
        s->loop = c.loop;
        s->pitch = c.pitch;
        s->Play();
        Seconds(c.after);
        EXPECT_EQ(s->isPlaying(), c.playing) << c.what;
        EXPECT_NEAR(s->time(), c.time, 1e-4f) << c.what;
    }
}

TEST_F(AudioSourceTest, PauseFreezesAndReportsNotPlaying) {
    AudioSource* s = Source(twoSeconds);
    s->Play();
    Seconds(0.25f);
    s->Pause();
    // Pausing the source itself makes isPlaying false, unlike a pause of the listener. The 0.5 s
    // spent paused is not counted: 0.25 s before and 0.25 s after give 0.5 s.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    Seconds(0.5f);
    EXPECT_NEAR(s->time(), 0.25f, 1e-4f);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    Seconds(0.25f);
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
}

TEST_F(AudioSourceTest, ListenerPauseFreezesButStillCountsAsPlaying) {
    AudioSource* menu = Source(twoSeconds, "Menu");
    AudioSource* game = Source(twoSeconds, "Game");
    // Only this source opts out of the listener's pause, so it moves on by 0.5 s while the other
    // stays at 0.
    menu->ignoreListenerPause = true;
    menu->Play();
    game->Play();
    AudioListener::pause = true;
    Seconds(0.5f);
    // Code that waits for a clip to finish by watching isPlaying must not take a listener pause
    // for the end, so the frozen source still counts as playing and not as paused.
    EXPECT_TRUE(game->isPlaying());
    EXPECT_FALSE(game->isPaused());
    EXPECT_NEAR(game->time(), 0.f, 1e-4f);
    EXPECT_NEAR(menu->time(), 0.5f, 1e-4f);
    AudioListener::pause = false;
    Seconds(0.25f);
    EXPECT_NEAR(game->time(), 0.25f, 1e-4f);
}

TEST_F(AudioSourceTest, ListenerPauseHoldsAClipAtItsEnd) {
    AudioSource* s = Source(halfSecond);
    s->Play();
    // At 0.45 s of a 0.5 s clip, one more second would carry it far past its end if the pause did
    // not hold. Once released, 0.1 s is enough to finish it.
    Seconds(0.45f);
    AudioListener::pause = true;
    Seconds(1.f);
    EXPECT_TRUE(s->isPlaying()) << "a paused listener must not let a clip finish";
    AudioListener::pause = false;
    Seconds(0.1f);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, ListenerVolumeScalesUnlessIgnored) {
    AudioSource* music = Source(twoSeconds, "Music");
    AudioSource* ui = Source(twoSeconds, "Ui");
    music->volume = 0.8f;
    ui->volume = 0.8f;
    ui->ignoreListenerVolume = true;
    // The device gets source volume times listener volume, 0.8 * 0.5 = 0.4, while the source that
    // ignores the listener stays at 0.8.
    AudioListener::volume = 0.5f;
    music->Play();
    ui->Play();
    Seconds(0.05f);
    EXPECT_NEAR(Device().voiceVolume(*music), 0.4f, 1e-6f);
    EXPECT_NEAR(Device().voiceVolume(*ui), 0.8f, 1e-6f);
    ASSERT_EQ(Device().Played().size(), 2u);
    // Entries are in the order of the Play calls, so index 0 is the music, logged with the
    // listener's volume already applied.
    EXPECT_NEAR(Device().Played()[0].volume, 0.4f, 1e-6f);

    // Changes reach playing voices by the next frame; bad values are clamped, not passed on.
    AudioListener::volume = 2.f;
    music->volume = NAN;
    ui->mute = true;
    Seconds(0.05f);
    // A NaN volume comes out as silence, even with the listener at 2. The other source is silent
    // because it is muted, although its volume is still 0.8.
    EXPECT_EQ(Device().voiceVolume(*music), 0.f);
    EXPECT_EQ(Device().voiceVolume(*ui), 0.f);
    music->volume = 3.f;
    Seconds(0.05f);
    // Source volume 3 and listener volume 2 still give exactly 1, the loudest a voice gets here.
    EXPECT_EQ(Device().voiceVolume(*music), 1.f);
}

TEST_F(AudioSourceTest, DeviceLogsWhatWasStarted) {
    AudioSource* s = Source(halfSecond, "Gate");
    s->volume = 0.6f;
    s->pitch = 1.25f;
    // Three frames pass first so that the recorded frame number, 3, differs from the start value.
    Frames(3);
    s->Play();
    ASSERT_EQ(Device().Played().size(), 1u);
    // This refers to an entry in the device's own log, so it is read in full before the second
    // Play adds another.
    const AudioPlayRecord& r = Device().Played()[0];
    EXPECT_EQ(r.clip, "pop");
    EXPECT_EQ(r.source, "Gate");
    EXPECT_FLOAT_EQ(r.volume, 0.6f);
    EXPECT_FLOAT_EQ(r.pitch, 1.25f);
    EXPECT_EQ(r.frame, 3);
    EXPECT_FLOAT_EQ(r.realTime, Time::realtimeSinceStartup);
    EXPECT_FALSE(r.oneShot);
    s->Play();  // restarts from the beginning
    // The log counts both starts, but the restart takes over from the first voice, so only one is
    // active.
    EXPECT_EQ(Device().PlayedCount("pop"), 2);
    EXPECT_EQ(Device().activeVoices(), 1);
}

TEST_F(AudioSourceTest, OneShotsMixOverTheClipAndEndByThemselves) {
    AudioSource* s = Source(twoSeconds);
    s->volume = 0.5f;
    s->Play();
    // A one-shot's scale multiplies the source's volume: 0.5 * 0.5 = 0.25. Without a scale it
    // plays at the source's own 0.5.
    s->PlayOneShot(halfSecond, 0.5f);
    s->PlayOneShot(halfSecond);
    EXPECT_EQ(s->clip, twoSeconds);
    EXPECT_EQ(Device().activeVoices(), 3);
    const auto& log = Device().Played();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[1].oneShot);
    EXPECT_FLOAT_EQ(log[1].volume, 0.25f);
    EXPECT_FLOAT_EQ(log[2].volume, 0.5f);
    // After 0.7 s both half-second one-shots have ended by themselves, leaving only the two-second
    // clip.
    Seconds(0.7f);
    EXPECT_EQ(Device().activeVoices(), 1);
    EXPECT_TRUE(s->isPlaying());

    // A one-shot on a source that is not playing anything still sounds; Stop ends it.
    s->Stop();
    s->PlayOneShot(twoSeconds);
    // isPlaying speaks for the source's clip alone, so a sounding one-shot does not make it true;
    // only the device's voice count shows it.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Device().activeVoices(), 1);
    s->Stop();
    EXPECT_EQ(Device().activeVoices(), 0);
}

TEST_F(AudioSourceTest, StopRewindsAndSetTimeSeeks) {
    AudioSource* s = Source(twoSeconds);
    s->Play();
    // Seeking keeps the source playing: 1.5 s plus 0.25 s of frames gives 1.75 s.
    s->SetTime(1.5f);
    Seconds(0.25f);
    EXPECT_NEAR(s->time(), 1.75f, 1e-4f);
    // Times past either end are held at the clip's length or at 0. No frame runs between the seek
    // and the check, so the clip has no chance to end at 2 s and rewind.
    s->SetTime(99.f);
    EXPECT_FLOAT_EQ(s->time(), 2.f);
    s->SetTime(-1.f);
    EXPECT_FLOAT_EQ(s->time(), 0.f);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.f);
    EXPECT_EQ(Device().activeVoices(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakeAndDisabledSources) {
    GameObject* go = GameObject::Create("Ambience");
    // The object is switched off before the component is added, so playOnAwake, left at its
    // default here, cannot start the clip until the object is activated.
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = twoSeconds;
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    {
        LogCapture log;
        s->Play();
        // Play on a disabled source is refused with a log line and leaves no entry in the device's
        // log.
        EXPECT_TRUE(log.Contains("disabled"));
    }
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(Device().Played().empty());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    Seconds(0.25f);
    // Deactivating the object also frees its voice at once, with no frame in between.
    go->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Device().activeVoices(), 0);
}

TEST_F(AudioSourceTest, PlayWithoutAClipDoesNothing) {
    AudioSource* s = Source(nullptr);
    s->Play();
    // A null clip is accepted by both calls and starts no voice.
    s->PlayOneShot(nullptr);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(Device().Played().empty());
}

TEST_F(AudioSourceTest, ReplacingTheClipStopsPlayback) {
    AudioSource* s = Source(twoSeconds);
    s->Play();
    s->clip = halfSecond;
    // One frame passes before the check; after it the old clip's voice is gone and the new clip
    // has not started by itself.
    Seconds(0.05f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Device().activeVoices(), 0);
}

TEST_F(AudioSourceTest, DestroyingAPlayingSourceSilencesIt) {
    AudioSource* s = Source(twoSeconds);
    s->Play();
    // The source now holds two voices, its clip and a one-shot, and destroying the object must end
    // both.
    s->PlayOneShot(twoSeconds);
    Destroy(s->gameObject());
    Frames(1);
    EXPECT_EQ(Device().activeVoices(), 0);
}

TEST_F(AudioSourceTest, ZeroLengthClipsEndOrHold) {
    auto empty = AudioClip::CreateVirtual("silence", 0.f);
    AudioSource* once = Source(empty, "Once");
    AudioSource* looped = Source(empty, "Looped");
    looped->loop = true;
    once->Play();
    looped->Play();
    Seconds(0.1f);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    // A clip of length 0 has nothing to wrap round by, so a looping one must hold at exactly 0 and
    // not drift or turn into NaN. The one that does not loop simply ends.
    EXPECT_EQ(looped->time(), 0.f);
}

}  // namespace
