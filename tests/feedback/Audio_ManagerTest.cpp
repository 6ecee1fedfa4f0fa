// The sound player: every table name plays its synthesized clip through its own source, the
// mute, replay and pitch rules, the missing-name error, the event hooks and the stair tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "EngineFixture.h"
#include "bonus/BonusRunnersParent.h"
#include "feedback/Audio_Manager.h"
#include "feedback/BonusSoundsManager.h"
#include "feedback/ParticleControl.h"
#include "feedback/SoundSynth.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "squad/Runner.h"
#include "squad/SquadDetection.h"

namespace {

// Fires sounds at Audio_Manager and reads the null audio device's log to see which clips started,
// at which pitch and from which source. Make builds a manager with its table in place and steps a
// frame so the entries have their sources; tests then call Play directly or raise the static game
// events the manager listens to. The registered manager and those events are static, so they
// outlive a single manager and have to be left clean. BonusSoundsTest puts the stair-tone player
// on the same footing, beside a manager when mute matters.
Sound AudioTestEntry(const std::string& name, AudioType type = AudioType::Sound) {
    Sound s;
    s.name = name;
    s.audioType = type;
    s.Clip = SoundSynth::ClipFor(name);
    return s;
}

// A clip with a name and a length but no samples. That is enough here, as the log records names
// and the length decides when a sound ends.
std::shared_ptr<engine::AudioClip> AudioTestClip(const std::string& name, float seconds) {
    return engine::AudioClip::CreateVirtual(name, seconds);
}

}  // namespace

class AudioManagerTest : public EngineTest {
  protected:
    void TearDown() override {
        EngineTest::TearDown();
        // The static outlives the test. It is cleared so that the next test's manager finds no
        // other one registered.
        Audio_Manager::instance = nullptr;
    }

    // The table must be filled between BeginConstruction and EndConstruction: the manager makes
    // its sources from it on starting, and AddComponent alone would give it an empty one.
    Audio_Manager* Make(std::vector<Sound> sounds, const char* name = "Audio") {
        engine::World::BeginConstruction();
        auto* go = engine::GameObject::Create(name);
        auto* m = go->AddComponent<Audio_Manager>();
        m->sounds = std::move(sounds);
        engine::World::EndConstruction();
        Frames(1);  // started: the sources exist
        return m;
    }
    Audio_Manager* MakeGameTable() {
        std::vector<Sound> table;
        for (const std::string& n : SoundSynth::Names()) table.push_back(AudioTestEntry(n));
        return Make(std::move(table));
    }
    // Dereferences without a check, so it needs the null device to be the installed one.
    static engine::NullAudioDevice& Device() { return *engine::AudioSystem::nullDevice(); }
    static int Played(const std::string& clip) { return Device().PlayedCount(clip); }
};

TEST_F(AudioManagerTest, EveryGameSoundPlaysItsOwnClipFromItsTrigger) {
    struct Trigger {
        const char* name;
        std::function<void(Audio_Manager*)> fire;
    };
    // The first three sounds are asked for by name, the other four come from game events. The
    // events are static, so those entries ignore the manager they are handed.
    const Trigger triggers[] = {
        {"Play", [](Audio_Manager* m) { m->Play("Play", false); }},
        {"Game_Over", [](Audio_Manager* m) { m->Play("Game_Over", false); }},
        {"Level_Complete", [](Audio_Manager* m) { m->Play("Level_Complete", false); }},
        {"Runners Added", [](Audio_Manager*) { SquadDetection::OnRunnersAdded.Invoke(12); }},
        {"Runner Died", [](Audio_Manager*) { Runner::OnRunnerDied.Invoke(nullptr); }},
        {"CoinBag", [](Audio_Manager*) { ParticleControl::OnCoinsReleasedAction.Invoke(); }},
        {"Coin", [](Audio_Manager*) { ParticleControl::OnCoinAddedAction.Invoke(); }},
    };
    Audio_Manager* m = MakeGameTable();
    ASSERT_EQ(Device().Played().size(), 0u);  // nothing plays on start unless asked to
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.name);
        // Each trigger gets an empty log, so the size check below also catches a trigger that
        // starts a second sound.
        Device().ClearLog();
        t.fire(m);
        ASSERT_EQ(Device().Played().size(), 1u);
        EXPECT_EQ(Device().Played()[0].clip, t.name);
        // The source is logged under its object's name, which is Make's default.
        EXPECT_EQ(Device().Played()[0].source, "Audio");
    }
}

TEST_F(AudioManagerTest, TheSynthesizedClipsAreShortSoftAndDistinct) {
    std::set<std::vector<float>> seen;
    for (const std::string& n : SoundSynth::Names()) {
        SCOPED_TRACE(n);
        auto clip = SoundSynth::ClipFor(n);
        ASSERT_NE(clip, nullptr);
        // The same pointer comes back, so repeated lookups share one clip.
        EXPECT_EQ(clip, SoundSynth::ClipFor(n));  // made once
        EXPECT_GT(clip->length(), 0.05f);
        EXPECT_LT(clip->length(), 1.5f);
        float peak = 0.f;
        for (float s : clip->samples()) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.1f);
        EXPECT_LT(peak, 0.95f);                                // headroom: never clipped
        EXPECT_LT(std::fabs(clip->samples().front()), 0.05f);  // no click at the start
        EXPECT_LT(std::fabs(clip->samples().back()), 0.05f);   // nor at the end
        // The set compares whole sample lists, so two names with identical sound would fail here.
        EXPECT_TRUE(seen.insert(clip->samples()).second);
    }
    EXPECT_EQ(SoundSynth::ClipFor("Nope"), nullptr);
    // A coin chime must end quickly, or a coin stream would be one long smear.
    EXPECT_LT(SoundSynth::ClipFor("Coin")->length(), 0.15f);
}

TEST_F(AudioManagerTest, AMissingNameIsSilentForPlayAndLoggedForStop) {
    Audio_Manager* m = MakeGameTable();
    // Capture begins after the manager is built, so lines logged during setup do not count.
    engine::LogCapture log;
    m->Play("Jump", true);
    EXPECT_TRUE(Device().Played().empty());
    EXPECT_TRUE(log.Lines().empty());
    m->Stop("Jump");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, "Sound with name Jump doesn't exist!");
    m->Stop("Coin");  // a present name stops quietly
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AudioManagerTest, NamesCompareExactlyAndOnlyTheFirstOfTwoEntriesPlays) {
    Sound first = AudioTestEntry("Coin");
    Sound second = AudioTestEntry("Coin");
    // The second entry keeps the name but gets another clip, so the log shows which of the two was
    // played.
    second.Clip = AudioTestClip("other", 0.1f);
    Audio_Manager* m = Make({first, second});
    m->Play("coin", false);
    EXPECT_TRUE(Device().Played().empty());
    m->Play("Coin", false);
    ASSERT_EQ(Device().Played().size(), 1u);
    EXPECT_EQ(Device().Played()[0].clip, "Coin");
    m->Stop("Coin");
    EXPECT_FALSE(m->sounds[0].Source->isPlaying());
}

TEST_F(AudioManagerTest, ASoundStillPlayingIsSkippedSoACoinStreamSoundsAsSeparateChimes) {
    Audio_Manager* m = MakeGameTable();
    const float chime = SoundSynth::ClipFor("Coin")->length();
    const int frames = 60;  // one second of coins, one per frame
    for (int i = 0; i < frames; ++i) {
        ParticleControl::OnCoinAddedAction.Invoke();
        Frames(1);
    }
    const int plays = Played("Coin");
    // One chime at a time, each as soon as the last has ended.
    EXPECT_GE(plays, static_cast<int>(frames / 60.f / (chime * 1.1f + 1.f / 60.f)) - 1);
    // The quickest pace is back to back: for 0.12 s, 1 / 0.12 = 8.3, rounded up to 9.
    EXPECT_LE(plays, static_cast<int>(std::ceil(frames / 60.f / chime)));
    EXPECT_GT(plays, 1);
    // Sixty events must give fewer than 30 plays, which shows that events during a chime are
    // dropped.
    EXPECT_LT(plays, frames / 2);
    (void)m;
}

TEST_F(AudioManagerTest, RunnersAddedRestartsWhilePlayingAndIgnoresTheMusicMute) {
    Audio_Manager* m = MakeGameTable();
    m->musicMute = true;
    SquadDetection::OnRunnersAdded.Invoke(1);
    SquadDetection::OnRunnersAdded.Invoke(-4);  // the amount is not looked at
    // No frame passes between the two events, so the second arrives while the first sound is still
    // playing and restarts it. The coin sound would have been skipped.
    EXPECT_EQ(Played("Runners Added"), 2);
    m->soundMute = true;
    SquadDetection::OnRunnersAdded.Invoke(3);
    // This entry is of the Sound type, so soundMute does silence it and the count stays at 2.
    EXPECT_EQ(Played("Runners Added"), 2);
}

TEST_F(AudioManagerTest, MuteFlagsSkipTheirOwnTypeAndSkippedSoundsAreNotQueued) {
    Sound music = AudioTestEntry("Theme", AudioType::Music);
    music.Clip = AudioTestClip("Theme", 5.f);
    Sound fx = AudioTestEntry("Play");
    Audio_Manager* m = Make({music, fx});
    m->soundMute = true;
    m->Play("Play", false);
    m->Play("Theme", false);
    m->Play("Theme", false);  // music replays even while it plays
    EXPECT_EQ(Played("Play"), 0);
    EXPECT_EQ(Played("Theme"), 2);
    m->soundMute = false;
    // Gives a queued sound time to come out, if there were one.
    Frames(2);
    EXPECT_EQ(Played("Play"), 0);  // unmuting does not play what was skipped
    m->musicMute = true;
    m->Play("Theme", false);
    EXPECT_EQ(Played("Theme"), 2);
}

TEST_F(AudioManagerTest, TheSavedSoundOffSettingMutesTheEffectsFromTheStart) {
    for (int stored : {0, 1}) {
        SCOPED_TRACE(stored);
        // TearDown does not run between passes of this loop, so the engine and the registered
        // manager are reset by hand.
        engine::Engine::ResetForTests();
        Audio_Manager::instance = nullptr;
        // Has to be stored before the manager is built, since it takes the setting over when it
        // starts.
        engine::PlayerPrefs::SetInt("SOUNDS", stored);
        Audio_Manager* m = MakeGameTable();
        EXPECT_EQ(m->soundMute, stored != 0);
        m->Play("Level_Complete", false);
        Runner::OnRunnerDied.Invoke(nullptr);
        // Two when not muted: one asked for by name and one through the runner event.
        EXPECT_EQ(Device().Played().size(), stored != 0 ? 0u : 2u);
    }
}

TEST_F(AudioManagerTest, AVariedPitchLiesInItsRangeAndStaysForAPlainReplay) {
    Sound coin = AudioTestEntry("Coin");
    coin.pitch = 0.8f;
    Audio_Manager* m = Make({coin});
    std::set<float> pitches;
    for (int i = 0; i < 40; ++i) {
        m->Play("Coin", true);
        // 12 frames are 0.2 s, while the chime is under 0.15 s. Were it still playing, the next
        // Play would be skipped and the count of 40 missed.
        Frames(12);  // past the end of the chime
    }
    ASSERT_EQ(Played("Coin"), 40);
    for (const engine::AudioPlayRecord& r : Device().Played()) {
        EXPECT_GE(r.pitch, Audio_Manager::kMinVariedPitch);
        EXPECT_LE(r.pitch, Audio_Manager::kMaxVariedPitch);
        pitches.insert(r.pitch);
    }
    EXPECT_GT(pitches.size(), 10u);
    const float last = Device().Played().back().pitch;
    m->Play("Coin", false);
    // A plain replay keeps the last varied pitch and does not go back to the entry's 0.8.
    EXPECT_EQ(Device().Played().back().pitch, last);
}

TEST_F(AudioManagerTest, VariedPitchesLeaveTheGamesRandomAlone) {
    // However many chimes a coin shower starts, what the game draws next stays the same; and
    // the same seed gives the same pitches.
    engine::Random::InitState(7);
    // The reference: the first number drawn after seeding with 7 when no sound has played.
    const uint32_t nextDraw = engine::Random::NextU32();
    std::vector<float> firstRun;
    for (int run = 0; run < 2; ++run) {
        engine::Random::InitState(7);
        Audio_Manager* m = Make({AudioTestEntry("Coin")});
        // The log keeps the first run's plays, so the second run's records are found from this
        // offset.
        const size_t before = Device().Played().size();
        // 5 chimes in the first run and 25 in the second, so a draw taken from the game's sequence
        // would show up in the check below.
        for (int i = 0; i < 5 + 20 * run; ++i) {
            m->Play("Coin", true);
            Frames(12);
        }
        EXPECT_EQ(engine::Random::NextU32(), nextDraw) << "run " << run;
        ASSERT_GE(Device().Played().size(), before + 5);
        // The runs differ in length, so the five plays they have in common are compared. They
        // match because seeding restarts the pitch sequence as well.
        for (size_t i = before; i < before + 5; ++i) {
            if (run == 0) {
                firstRun.push_back(Device().Played()[i].pitch);
            } else {
                EXPECT_EQ(Device().Played()[i].pitch, firstRun[i - before]) << i;
            }
        }
        // The manager must be gone before the next run builds its own, or two would react and the
        // new one would not be registered. The frame after it lets the destruction take effect.
        engine::Destroy(m->gameObject());
        Frames(1);
    }
}

TEST_F(AudioManagerTest, EntriesGetTheirSourceSettingsAndPlayOnStartWhenAsked) {
    Sound loopEntry = AudioTestEntry("Theme", AudioType::Music);
    loopEntry.Clip = AudioTestClip("Theme", 2.f);
    loopEntry.volume = 0.4f;
    loopEntry.pitch = 0.9f;
    loopEntry.loop = true;
    loopEntry.playOnStart = true;
    Audio_Manager* m = Make({loopEntry, AudioTestEntry("Coin")});
    engine::AudioSource* s = m->sounds[0].Source.Get();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->volume, 0.4f);
    EXPECT_EQ(s->pitch, 0.9f);
    EXPECT_TRUE(s->loop);
    // Make has already stepped the starting frame, so playOnStart has taken effect without a call
    // to Play.
    EXPECT_EQ(Played("Theme"), 1);
    EXPECT_EQ(Played("Coin"), 0);
    // Separate sources let one entry play or stop without cutting off the other.
    EXPECT_NE(m->sounds[0].Source.Get(), m->sounds[1].Source.Get());
}

TEST_F(AudioManagerTest, ASecondManagerLeavesTheLiveOneRegisteredAndADestroyedOneHearsNothing) {
    Audio_Manager* first = MakeGameTable();
    Audio_Manager* second = Make({AudioTestEntry("Coin")}, "Second");
    EXPECT_EQ(Audio_Manager::instance.Get(), first);
    // DestroyImmediate takes effect within the call, so the events below can be raised without
    // stepping a frame.
    engine::DestroyImmediate(first->gameObject());
    engine::DestroyImmediate(second->gameObject());
    EXPECT_TRUE(Audio_Manager::instance.IsNull());
    SquadDetection::OnRunnersAdded.Invoke(1);
    Runner::OnRunnerDied.Invoke(nullptr);
    ParticleControl::OnCoinAddedAction.Invoke();
    ParticleControl::OnCoinsReleasedAction.Invoke();
    EXPECT_TRUE(Device().Played().empty());
    // The events are static and live on after the managers. A handler left behind would call into
    // a destroyed object at the next Invoke.
    EXPECT_FALSE(SquadDetection::OnRunnersAdded.HasHandlers());
    EXPECT_FALSE(Runner::OnRunnerDied.HasHandlers());
}

// Builds the stair-tone player as Make builds the manager: tones are set during construction, and
// the frame after it lets the player start and obtain its source.
class BonusSoundsTest : public AudioManagerTest {
  protected:
    BonusSoundsManager* MakeTones(int count) {
        engine::World::BeginConstruction();
        auto* go = engine::GameObject::Create("StairTones");
        auto* b = go->AddComponent<BonusSoundsManager>();
        b->tones = SoundSynth::StairTones(count);
        engine::World::EndConstruction();
        Frames(1);
        return b;
    }
};

TEST_F(BonusSoundsTest, EachDroppedLinePlaysItsToneAndLinesPastTheLastPlayTheLast) {
    BonusSoundsManager* b = MakeTones(5);
    ASSERT_NE(b->source.Get(), nullptr);  // added when none was set
    for (int line : {0, 1, 4, 5, 30}) BonusRunnersParent::OnLineDropped.Invoke(line);
    std::vector<std::string> clips;
    for (const auto& r : Device().Played()) clips.push_back(r.clip);
    EXPECT_EQ(clips, (std::vector<std::string>{"Stair Tone 0", "Stair Tone 1", "Stair Tone 4", "Stair Tone 4",
                                               "Stair Tone 4"}));
}

TEST_F(BonusSoundsTest, TheStairTonesRiseAndFollowTheSoundOffSetting) {
    // Tones 0 to 21 must rise strictly; the check on tone 40 below shows the pitch held at that of
    // tone 21.
    for (int i = 1; i < 22; ++i)
        EXPECT_GT(SoundSynth::StairToneFrequency(i), SoundSynth::StairToneFrequency(i - 1));
    EXPECT_EQ(SoundSynth::StairToneFrequency(40), SoundSynth::StairToneFrequency(21));  // never shrill
    Audio_Manager* m = MakeGameTable();
    MakeTones(3);
    // The tones have a player of their own, yet they obey the manager's soundMute, read when the
    // line drops.
    m->soundMute = true;
    BonusRunnersParent::OnLineDropped.Invoke(0);
    EXPECT_TRUE(Device().Played().empty());
    m->soundMute = false;
    BonusRunnersParent::OnLineDropped.Invoke(1);
    EXPECT_EQ(Played("Stair Tone 1"), 1);
}

// With an empty list there is no last tone to fall back on, so the player must give up before
// indexing, for a line past the end as for a negative one.
TEST_F(BonusSoundsTest, NoTonesMeansSilenceNotACrash) {
    MakeTones(0);
    BonusRunnersParent::OnLineDropped.Invoke(2);
    BonusRunnersParent::OnLineDropped.Invoke(-1);
    EXPECT_TRUE(Device().Played().empty());
}
