// Sound toggle: the stored state and its odd values, the sound player's mute flag and what it
// lets play, the sources under soundsParent, the icon fade, and the state across a reload.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "feedback/Audio_Manager.h"
#include "game_flow/SoundsButton.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Image.h"

namespace {

using Quillo::SoundsButton;

// The two colours differ in every channel except none in common, alpha included, so a fade that
// skipped a channel would be noticed.
const glm::vec4 kOn(0.2f, 0.9f, 0.3f, 1.f);
const glm::vec4 kOff(0.5f, 0.5f, 0.5f, 0.6f);

// The toggle's state and the registered sound player are static, so they are set back both before
// and after each test. Build is separate from SetUp because tests must store "SOUNDS" before the
// toggle is created.
class SoundsButtonTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SoundsButton::state = true;
        Audio_Manager::instance = nullptr;
    }
    void TearDown() override {
        EngineTest::TearDown();
        SoundsButton::state = true;
        Audio_Manager::instance = nullptr;
    }

    // The sound player with one effect, the toggle, and two sources under its soundsParent.
    void Build(bool withParent = true) {
        engine::World::BeginConstruction();
        auto* audioGo = engine::GameObject::Create("Audio");
        player = audioGo->AddComponent<Audio_Manager>();
        // A single effect marked as Sound is enough to find out whether the mute flag really stops
        // playback.
        Sound pop;
        pop.name = "Pop";
        pop.audioType = AudioType::Sound;
        pop.Clip = engine::AudioClip::CreateVirtual("pop", 0.5f);
        player->sounds = {pop};
        if (withParent) {
            parent = engine::GameObject::Create("ShopSounds");
            for (int i = 0; i < 2; ++i) {
                auto* s = engine::GameObject::Create("Source", parent->transform())
                              ->AddComponent<engine::AudioSource>();
                s->playOnAwake = false;
                // Starts at 0.5, which is neither of the two volumes the toggle writes, so a later
                // 0 or 1 proves that the toggle reached the source.
                s->volume = 0.5f;
                sources[i] = s;
            }
        }
        auto* go = engine::GameObject::Create("SoundToggle");
        icon = go->AddComponent<engine::Image>();
        toggle = go->AddComponent<SoundsButton>();
        toggle->audioManager = player;
        toggle->image = icon;
        toggle->onColor = kOn;
        toggle->offColor = kOff;
        if (withParent) toggle->soundsParent = parent->transform();
        engine::World::EndConstruction();
    }
    // Compares channel by channel with a small tolerance, because a fade ends on a computed value.
    static void ExpectColor(const glm::vec4& got, const glm::vec4& want) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << i;
    }
    // Stops the effect first, so that a sound left from an earlier call cannot count as this one.
    // The source is checked before use since it may be null.
    bool PopPlays() {
        player->Stop("Pop");
        player->Play("Pop", false);
        return player->sounds[0].Source.Get() && player->sounds[0].Source->isPlaying();
    }

    Audio_Manager* player = nullptr;
    SoundsButton* toggle = nullptr;
    engine::Image* icon = nullptr;
    engine::GameObject* parent = nullptr;
    engine::AudioSource* sources[2] = {nullptr, nullptr};
};

// The checks straight after Build run before any frame, so the state must already be applied when
// construction ends. Reading a missing "SOUNDS" must not create the key.
TEST_F(SoundsButtonTest, AFreshInstallStartsWithSoundOnAndWritesNothing) {
    Build();
    EXPECT_TRUE(SoundsButton::IsSoundOn());
    EXPECT_FALSE(player->soundMute);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("SOUNDS"));
    ExpectColor(icon->color, kOff);  // the fade's first step runs at once
    Frames(30);
    ExpectColor(icon->color, kOn);
    // The volume goes from 0.5 to 1: turning sound on sets full volume and does not restore what
    // the source had.
    for (auto* s : sources) EXPECT_FLOAT_EQ(s->volume, 1.f);
    EXPECT_TRUE(PopPlays());
}

struct StoredCase {
    int stored;
    bool on;
};

// The stored number is inverted: 0 means sound on, and every other tested value, negative or above
// 1, means off. The mute flag, volumes, icon and playback must all agree with it.
TEST_F(SoundsButtonTest, OnlyAStoredZeroMeansOn) {
    for (StoredCase c :
         {StoredCase{0, true}, StoredCase{1, false}, StoredCase{2, false}, StoredCase{-1, false}}) {
        // The engine is reset and the player's pointer cleared, so each case builds its own player
        // and toggle around its own stored value.
        engine::Engine::ResetForTests();
        Audio_Manager::instance = nullptr;
        engine::PlayerPrefs::SetInt("SOUNDS", c.stored);
        Build();
        Frames(30);
        EXPECT_EQ(SoundsButton::state, c.on) << c.stored;
        EXPECT_EQ(player->soundMute, !c.on) << c.stored;
        ExpectColor(icon->color, c.on ? kOn : kOff);
        for (auto* s : sources) EXPECT_FLOAT_EQ(s->volume, c.on ? 1.f : 0.f) << c.stored;
        EXPECT_EQ(PopPlays(), c.on) << c.stored;
        // The default of -9 is not among the cases, so a deleted key would not pass for a stored
        // value.
        EXPECT_EQ(engine::PlayerPrefs::GetInt("SOUNDS", -9), c.stored) << "not rewritten at start";
    }
}

// One press stores 1 and silences the effects and both sources at once; the next stores 0 and the
// effect plays again. No frame is needed in between.
TEST_F(SoundsButtonTest, SwitchingSavesTheStateAndSilencesTheEffects) {
    Build();
    Frames(2);
    toggle->SwitchSoundState();
    EXPECT_FALSE(SoundsButton::IsSoundOn());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SOUNDS", -9), 1);
    EXPECT_TRUE(player->soundMute);
    EXPECT_FALSE(PopPlays());
    for (auto* s : sources) EXPECT_FLOAT_EQ(s->volume, 0.f);
    toggle->SwitchSoundState();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("SOUNDS", -9), 0);
    EXPECT_FALSE(player->soundMute);
    EXPECT_TRUE(PopPlays());
}

TEST_F(SoundsButtonTest, TwoQuickPressesEndOnTheFinalStatesColour) {
    Build();
    Frames(20);
    toggle->SwitchSoundState();
    // Four frames is long enough for the icon to leave the on colour and short enough that it has
    // not reached the off colour.
    Frames(4);
    const glm::vec4 midway = icon->color;
    toggle->SwitchSoundState();
    // The second fade starts over from the off colour instead of jumping from midway.
    ExpectColor(icon->color, kOff);
    EXPECT_NE(midway, kOff);
    // Long enough for the second fade to finish. If the first one were still running it would pull
    // the icon back towards the off colour.
    Frames(30);
    ExpectColor(icon->color, kOn);
    EXPECT_TRUE(SoundsButton::state);
}

TEST_F(SoundsButtonTest, SoundStaysOffAcrossAReload) {
    Build();
    toggle->SwitchSoundState();
    // The toggle, the player and the sources' parent are separate root objects, so each has to be
    // destroyed on its own before the scene is built again.
    engine::DestroyImmediate(toggle->gameObject());
    engine::DestroyImmediate(player->gameObject());
    engine::DestroyImmediate(parent);
    Audio_Manager::instance = nullptr;
    // Static state survives the reload; the new scene's toggle reads the store again.
    SoundsButton::state = true;
    Build();
    Frames(30);
    // The static state was set to true by hand just before, so false can only come from the stored
    // 1.
    EXPECT_FALSE(SoundsButton::state);
    EXPECT_TRUE(player->soundMute);
    ExpectColor(icon->color, kOff);
}

// Without a parent there are no sources to silence, and the switch must cope with the null
// reference. Pressed right after Build, it still mutes the player.
TEST_F(SoundsButtonTest, WithoutSoundsParentOnlyTheMuteFlagChanges) {
    Build(false);
    toggle->SwitchSoundState();
    EXPECT_TRUE(player->soundMute);
    EXPECT_FALSE(SoundsButton::state);
    // Without a reference the registered sound player is muted.
    toggle->audioManager = nullptr;
    toggle->SwitchSoundState();
    EXPECT_FALSE(player->soundMute);
}

}  // namespace
