// Death splashes: moved just above the victim, tinted with its colour, one burst per death
// even when several die in one frame; no splash once the manager is gone.
#include <gtest/gtest.h>

#include "feedback/EffectsManager.h"
#include "level/Enemy.h"
#include "squad/SquadScene.h"

namespace {

// Checks that a death moves a splash particle system to the victim, tints it and emits one burst,
// by reading back its position, colour and particles. Runner deaths start from Runner::Explode and
// enemy deaths from the static Enemy::OnEnemyDied event, and each kind has its own system. Every
// test calls Build first, since it makes the squad, the manager and both systems.
class EffectsManagerTest : public squadtest::SquadTest {
  protected:
    engine::ParticleSystem* Splash(const char* name) {
        auto* go = engine::GameObject::Create(name);
        auto* ps = go->AddComponent<engine::ParticleSystem>();
        ps->playOnAwake = false;
        ps->looping = false;
        // One system serves many deaths and is moved each time. In local space, earlier splashes
        // would move along with it.
        ps->simulationSpace = engine::ParticleSpace::World;
        // With no speed and no steady rate, particles stay where they were born and only bursts
        // add to them, so positions and counts can be compared exactly.
        ps->startSpeed = 0.f;
        ps->startLifetime = 1.f;
        ps->rateOverTime = 0.f;
        ps->bursts = {engine::ParticleBurst{0.f, 6}};
        return ps;
    }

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
        // Index 0 is looked up afresh on each pass: the exploded runner has left the squad, so the
        // next one has taken its place.
        RunnerAt(0)->transform()->SetPosition(places[i]);
        RunnerAt(0)->Explode();
    }
    // Three deaths of six particles each, with no frame run in between.
    ASSERT_EQ(runnerSplash->particleCount(), 18);
    // Particles lie in order of death, so indexes 0, 6 and 12 begin the three splashes. If
    // emission waited for the next frame, all of them would sit at the last place.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runnerSplash->particles()[static_cast<size_t>(i * 6)].position,
                  places[i] + glm::vec3(0.f, 0.01f, 0.f));
}

TEST_F(EffectsManagerTest, EnemyDeathSplashesAtThePositionAndInTheColourItReports) {
    Build(1);
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1.f};
    // The event carries the position and colour itself, so no enemy object is needed. The height
    // of 0.5 becomes 0.51.
    Enemy::OnEnemyDied.Invoke({3.f, 0.5f, 40.f}, red);
    EXPECT_EQ(enemySplash->transform()->position(), glm::vec3(3.f, 0.51f, 40.f));
    EXPECT_EQ(enemySplash->startColor, red);
    EXPECT_EQ(enemySplash->particleCount(), 6);
    EXPECT_EQ(runnerSplash->particleCount(), 0);
}

TEST_F(EffectsManagerTest, TemplateWithoutBurstsIsPlayed) {
    Build(1);
    // Without a burst there is nothing to emit at once, so the system has to be started instead.
    // The check is on isPlaying because a rate of 30 a second needs time to make its first
    // particle.
    runnerSplash->bursts.clear();
    runnerSplash->rateOverTime = 30.f;
    effects->PlaySplashParticle(glm::vec3(0.f), glm::vec4(1.f));
    EXPECT_TRUE(runnerSplash->isPlaying());
}

TEST_F(EffectsManagerTest, NoSplashOnceTheManagerIsGoneAndNoneWithoutASystem) {
    Build(3);
    // The splash systems are separate objects and outlive the manager, so their counts can still
    // be read after it is gone.
    engine::DestroyImmediate(effects->gameObject());
    RunnerAt(0)->Explode();
    Enemy::OnEnemyDied.Invoke(glm::vec3(0.f), glm::vec4(1.f));
    EXPECT_EQ(runnerSplash->particleCount(), 0);
    EXPECT_EQ(enemySplash->particleCount(), 0);

    auto* bare = engine::GameObject::Create("Bare")->AddComponent<EffectsManager>();
    RunnerAt(0)->Explode();  // no systems set: nothing to show, nothing breaks
    EXPECT_EQ(bare->runnerSplashParticles.Get(), nullptr);
}

}  // namespace
