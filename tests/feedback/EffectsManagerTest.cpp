// Death splashes: moved just above the victim, tinted with its colour, one burst per death
// even when several die in one frame; no splash once the manager is gone. Fights: sparks in both
// colours at the contact, a flash and puff per lost pair, bounded, and blind to gameplay's dice.
#include <gtest/gtest.h>

#include <set>

#include "feedback/EffectsManager.h"
#include "level/Enemy.h"
#include "platform/core/Random.h"
#include "platform/render/ParticleSystem.h"
#include "squad/SquadScene.h"

namespace {

// Feeds EffectsManager the signals of a fight and reads the resulting particles back. Build makes
// the squad, the manager and two splash templates; a runner's Explode or a directly invoked Enemy
// signal then reaches the manager, and the tests compare colours, places and counts, mostly
// without running a frame. The clash system is not part of the fixture: the manager supplies it.
// Enemy's signals are static, so TearDown clears the two fight signals before the base fixture
// goes.
class EffectsManagerTest : public squadtest::SquadTest {
  protected:
    // A template that emits nothing unasked: no play on awake and no rate, only the burst. Zero
    // start speed leaves each particle where it was born, so positions can be compared exactly,
    // and World space keeps earlier splashes in place when the system moves on to the next victim.
    engine::ParticleSystem* Splash(const char* name) {
        auto* go = engine::GameObject::Create(name);
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        ps->simulationSpace = engine::ParticleSpace::World;
        ps->startSpeed = 0.f;
        ps->startLifetime = 1.f;
        ps->rateOverTime = 0.f;
        ps->bursts = {engine::ParticleBurst{0.f, 6}};
        return ps;
    }

    void TearDown() override {
        Enemy::OnClash.Clear();
        Enemy::OnPairLost.Clear();
        squadtest::SquadTest::TearDown();
    }

    // Call this first in a test: the pointers below are null until then. Each splash system sits
    // on its own object, so it can still be read after the manager's object is destroyed.
    void Build(int runners) {
        BuildSquad(runners);
        auto* go = engine::GameObject::Create("Effects");
        effects = go->AddComponent<EffectsManager>();
        runnerSplash = Splash("RunnerSplash");
        enemySplash = Splash("EnemySplash");
        effects->runnerSplashParticles = runnerSplash;
        effects->enemySplashParticles = enemySplash;
    }

    EffectsManager* effects = nullptr;
    engine::ParticleSystem* runnerSplash = nullptr;
    engine::ParticleSystem* enemySplash = nullptr;
};

TEST_F(EffectsManagerTest, RunnerDeathSplashesInItsColourJustAboveIt) {
    Build(3);
    Runner* victim = RunnerAt(1);
    victim->transform()->SetPosition({1.f, 0.f, 7.f});
    victim->Explode();
    EXPECT_EQ(runnerSplash->transform()->position(), glm::vec3(1.f, 0.01f, 7.f));
    EXPECT_EQ(runnerSplash->startColor, victim->GetColor());
    // No frame has run since Explode, so the burst has to be emitted within the call itself.
    ASSERT_EQ(runnerSplash->particleCount(), 6);
    for (const engine::Particle& p : runnerSplash->particles()) {
        EXPECT_EQ(p.color, victim->GetColor());
        EXPECT_EQ(p.position, glm::vec3(1.f, 0.01f, 7.f));
    }
    EXPECT_EQ(enemySplash->particleCount(), 0);
}

TEST_F(EffectsManagerTest, SeveralDeathsInOneFrameEachGetTheirOwnSplash) {
    Build(4);
    const glm::vec3 places[] = {{-2.f, 0.f, 5.f}, {2.f, 0.f, 6.f}, {0.f, 0.f, 9.f}};
    for (int i = 0; i < 3; ++i) {
        // Index 0 is looked up anew for each death, because the runner that just exploded should
        // have left the squad. No frame passes between the three.
        RunnerAt(0)->transform()->SetPosition(places[i]);
        RunnerAt(0)->Explode();
    }
    ASSERT_EQ(runnerSplash->particleCount(), 18);
    // Six particles a burst in order of emission, so indices 0, 6 and 12 are the first of each
    // splash. Moving the system for a later death must not drag the earlier ones along.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runnerSplash->particles()[static_cast<size_t>(i * 6)].position,
                  places[i] + glm::vec3(0.f, 0.01f, 0.f));
}

TEST_F(EffectsManagerTest, EnemyDeathSplashesAtThePositionAndInTheColourItReports) {
    Build(1);
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1.f};
    Enemy::OnEnemyDied.Invoke({3.f, 0.5f, 40.f}, red);
    // The lift is added to the reported height, not put in its place: 0.5 becomes 0.51.
    EXPECT_EQ(enemySplash->transform()->position(), glm::vec3(3.f, 0.51f, 40.f));
    EXPECT_EQ(enemySplash->startColor, red);
    EXPECT_EQ(enemySplash->particleCount(), 6);
    EXPECT_EQ(runnerSplash->particleCount(), 0);
}

TEST_F(EffectsManagerTest, TemplateWithoutBurstsIsPlayed) {
    Build(1);
    runnerSplash->bursts.clear();
    runnerSplash->rateOverTime = 30.f;
    effects->PlaySplashParticle(glm::vec3(0.f), glm::vec4(1.f));
    // A rate needs time to emit and no frame has run, so the playing state is checked instead of a
    // count.
    EXPECT_TRUE(runnerSplash->isPlaying());
}

TEST_F(EffectsManagerTest, NoSplashOnceTheManagerIsGoneAndNoneWithoutASystem) {
    Build(3);
    engine::DestroyImmediate(effects->gameObject());
    RunnerAt(0)->Explode();
    Enemy::OnEnemyDied.Invoke(glm::vec3(0.f), glm::vec4(1.f));
    EXPECT_EQ(runnerSplash->particleCount(), 0);
    EXPECT_EQ(enemySplash->particleCount(), 0);

    // A second manager whose splash fields were never assigned, so the death below reaches it with
    // nothing to play.
    auto* bare = engine::GameObject::Create("Bare")->AddComponent<EffectsManager>();
    RunnerAt(0)->Explode();  // no systems set: nothing to show, nothing breaks
    EXPECT_EQ(bare->runnerSplashParticles.Get(), nullptr);
}

const glm::vec4 kRed{0.9f, 0.1f, 0.1f, 1.f};
const glm::vec4 kBlue{0.2f, 0.5f, 1.f, 1.f};

TEST_F(EffectsManagerTest, AClashThrowsSparksOfBothColoursUpAndOutFromTheContact) {
    Build(1);
    engine::ParticleSystem* clash = effects->clashParticles.Get();
    ASSERT_NE(clash, nullptr);  // made by the manager when the scene gives none
    const glm::vec3 at{1.f, 0.45f, 30.f};
    Enemy::OnClash.Invoke(at, kRed, kBlue);
    const int sparks = 2 * effects->clashLook.sparksPerSide;
    ASSERT_EQ(clash->particleCount(), sparks);
    int red = 0, blue = 0;
    std::set<uint32_t> ids;
    for (const engine::Particle& p : clash->particles()) {
        red += p.color == kRed;
        blue += p.color == kBlue;
        ids.insert(p.id);
        EXPECT_EQ(p.position, at);
        EXPECT_GT(p.velocity.y, 0.f);  // never into the road
        // The small slack absorbs the rounding of rebuilding a speed from its vector.
        EXPECT_GE(glm::length(p.velocity), effects->clashLook.sparkSpeedMin - 1e-4f);
        EXPECT_LE(glm::length(p.velocity), effects->clashLook.sparkSpeedMax + 1e-4f);
        EXPECT_GT(p.remainingLifetime, 0.f);
    }
    EXPECT_EQ(red, sparks / 2);
    EXPECT_EQ(blue, sparks / 2);
    EXPECT_EQ(static_cast<int>(ids.size()), sparks);  // each can be followed on its own
    // They fly and die out like any particle.
    Frames(60);
    EXPECT_EQ(clash->particleCount(), 0);
}

TEST_F(EffectsManagerTest, ALostPairFlashesWhiteAndPuffsInPaleShadesOfBothSides) {
    Build(1);
    engine::ParticleSystem* clash = effects->clashParticles.Get();
    ASSERT_NE(clash, nullptr);
    const glm::vec3 at{-2.f, 0.45f, 12.f};
    Enemy::OnPairLost.Invoke(at, kRed, kBlue);
    ASSERT_EQ(clash->particleCount(), 1 + effects->clashLook.puffParticles);
    // The flash has to be emitted before the puffs: it is read at index 0 and the loop below
    // starts at 1.
    const engine::Particle& flash = clash->particles()[0];
    EXPECT_EQ(flash.color, glm::vec4(1.f));
    EXPECT_EQ(flash.size, effects->clashLook.flashSize);
    // Paler than either side, half of them each side's.
    const float w = effects->clashLook.puffWhiten;
    // Mixing moves each channel towards 1 by the share w: at w = 0.5 a channel of 0.1 would become
    // 0.55. Alpha stays 1.
    const glm::vec4 paleRed(glm::mix(glm::vec3(kRed), glm::vec3(1.f), w), 1.f);
    const glm::vec4 paleBlue(glm::mix(glm::vec3(kBlue), glm::vec3(1.f), w), 1.f);
    int reds = 0, blues = 0;
    for (size_t i = 1; i < clash->particles().size(); ++i) {
        const engine::Particle& p = clash->particles()[i];
        EXPECT_EQ(p.position, at);
        EXPECT_GE(p.velocity.y, 0.f);
        reds += glm::distance(p.color, paleRed) < 1e-5f;
        blues += glm::distance(p.color, paleBlue) < 1e-5f;
    }
    // Each puff must match exactly one shade, so a stray colour makes the sum too small. The sum
    // also holds for an odd number of puffs, where the halves differ by one.
    EXPECT_EQ(reds + blues, effects->clashLook.puffParticles);
    EXPECT_GT(reds, 0);
    EXPECT_GT(blues, 0);
}

TEST_F(EffectsManagerTest, FightEffectsLeaveTheGameplayDiceAloneAndStayBounded) {
    Build(1);
    engine::ParticleSystem* clash = effects->clashParticles.Get();
    ASSERT_NE(clash, nullptr);
    // Gates can draw random bonuses from the engine's generator: sparks must not shift that draw.
    engine::Random::InitState(7);
    const uint32_t expected = [] {
        engine::Random::InitState(7);
        return engine::Random::NextU32();
    }();
    // Seeded again because the lambda's draw moved the generator on; the next draw equals expected
    // only if the clashes took none.
    engine::Random::InitState(7);
    for (int i = 0; i < 50; ++i) Enemy::OnClash.Invoke(glm::vec3(0.f), kRed, kBlue);
    EXPECT_EQ(engine::Random::NextU32(), expected);
    // A fight through a huge crowd stops at the cap instead of growing without end.
    const int live = clash->particleCount();
    ASSERT_EQ(live, 50 * 2 * effects->clashLook.sparksPerSide);
    // Room for three more, while fifty lost pairs would add at least their fifty flashes. The
    // limit is changed after the system was made, so the manager has to read it again when an
    // effect fires.
    effects->clashLook.maxParticles = live + 3;
    for (int i = 0; i < 50; ++i) Enemy::OnPairLost.Invoke(glm::vec3(0.f), kRed, kBlue);
    EXPECT_EQ(clash->particleCount(), live + 3);
    effects->clashLook.maxParticles = 1 << 30;  // a wild setting is held to the hard limit
    Enemy::OnClash.Invoke(glm::vec3(0.f), kRed, kBlue);
    EXPECT_LE(clash->maxParticles, EffectsManager::kMaxClashParticles);
    // Gone with the manager: no effects, nothing breaks.
    engine::DestroyImmediate(effects->gameObject());
    Enemy::OnClash.Invoke(glm::vec3(0.f), kRed, kBlue);
    Enemy::OnPairLost.Invoke(glm::vec3(0.f), kRed, kBlue);
}

}  // namespace
