// Finish line celebration: every confetti effect goes off, with or without effects or sound.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "feedback/Audio_Manager.h"
#include "level/FinishLine.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/render/ParticleSystem.h"

namespace {

// Crossing the finish line is tested by calling PlayConfettiParticles directly and then looking at
// the particle systems and at the null audio device's play count. The fixture makes confetti that
// stays quiet until told to play, and a sound player that needs one frame to start before it can
// be heard. The player is reached through a static instance, which is reset after each test so
// that the next one begins without sound.
class FinishLineTest : public EngineTest {
  protected:
    void TearDown() override {
        EngineTest::TearDown();
        Audio_Manager::instance = nullptr;
    }
    // A sound player whose table has the celebration's entry, started so its source exists.
    Audio_Manager* MakeAudio() {
        auto* audio = engine::GameObject::Create("Audio")->AddComponent<Audio_Manager>();
        // The table is filled before the frame below, because the player sets up its sources from
        // it when it starts. The null device counts plays by clip name, so the clip carries the
        // same name as the entry.
        audio->sounds = {Sound{"Level_Complete", AudioType::Sound, 1.f, 1.f, false, false,
                               engine::AudioClip::CreateVirtual("Level_Complete", 1.f)}};
        Frames(1);
        return audio;
    }
    static int Celebrations() { return engine::AudioSystem::nullDevice()->PlayedCount("Level_Complete"); }

    engine::ParticleSystem* MakeConfetti(engine::Transform* parent) {
        auto* ps = engine::GameObject::Create("Confetti", parent)->AddComponent<engine::ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->rateOverTime = 0.f;
        // One burst of 30 at time zero and no steady rate, so the particle count after the first
        // step is exactly 30.
        ps->bursts = {engine::ParticleBurst{0.f, 30}};
        ps->Stop(true);  // it went live with the default play-on-awake before these settings
        return ps;
    }
};

TEST_F(FinishLineTest, PlaysEveryConfettiOnce) {
    auto* line = engine::GameObject::Create("FinishLine");
    auto* finish = line->AddComponent<FinishLine>();
    auto* a = MakeConfetti(line->transform());
    auto* b = MakeConfetti(line->transform());
    auto* c = MakeConfetti(line->transform());
    finish->confettis = {a, b, c};
    // A few idle frames would expose an effect that starts by itself.
    Frames(3);
    for (auto* p : {a, b, c}) EXPECT_FALSE(p->isPlaying());  // quiet until crossed

    finish->PlayConfettiParticles();
    for (auto* p : {a, b, c}) {
        EXPECT_TRUE(p->isPlaying());
        // Stepped by hand, since a burst at time zero is emitted when the system advances, not by
        // the play call itself.
        p->Simulate(1.f / 60.f);
        EXPECT_EQ(p->particleCount(), 30);  // the whole burst at once
    }
}

TEST_F(FinishLineTest, SkipsDestroyedConfettiAndStillCelebrates) {
    MakeAudio();
    auto* line = engine::GameObject::Create("FinishLine");
    auto* finish = line->AddComponent<FinishLine>();
    auto* gone = MakeConfetti(line->transform());
    auto* kept = MakeConfetti(line->transform());
    // Covers both kinds of hole: an entry that was null from the start and one whose object is
    // destroyed after the list was filled.
    finish->confettis = {gone, nullptr, kept};
    engine::DestroyImmediate(gone->gameObject());

    finish->PlayConfettiParticles();
    EXPECT_TRUE(kept->isPlaying());
    // The sound belongs to the crossing, not to an effect, so it is heard once however many
    // entries are skipped.
    EXPECT_EQ(Celebrations(), 1);
}

TEST_F(FinishLineTest, EmptyConfettiListAndNoSoundPlayerAreFine) {
    auto* finish = engine::GameObject::Create("FinishLine")->AddComponent<FinishLine>();
    finish->PlayConfettiParticles();  // no sound player in the scene: nothing heard, no crash

    Audio_Manager* audio = MakeAudio();
    ASSERT_EQ(Audio_Manager::instance.Get(), audio);
    finish->PlayConfettiParticles();
    // The count is 1 and not 2 because the first call had no player to go through.
    EXPECT_EQ(Celebrations(), 1) << "heard without any confetti";
}

}  // namespace
