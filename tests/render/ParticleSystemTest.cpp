// Particle simulation: emission by rate and bursts over cycles, lifetimes and removal, the
// Get/Set round trip game code relies on, seeded determinism and the two simulation spaces.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixture.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderWorld.h"

using namespace engine;

namespace {

// Most tests here build a system with Make, then either call Emit, Simulate or SetParticles
// directly or call Play and advance frames. Counts are compared exactly, so the timing of a frame
// matters: sixteen frames of kStep add up to exactly 1 s with no rounding error to shift a birth
// or a death by a frame.
class ParticleSystemTest : public EngineTest {
  protected:
    // Frames of 1/16 s: exact in binary, and below the engine's frame-time cap.
    static constexpr float kStep = 0.0625f;
    static void Steps(int n) { Frames(n, kStep); }

    // Quiet by default: no rate, no auto play, so each test sets up only what it checks.
    ParticleSystem* Make(const char* name = "Fx") {
        GameObject* go = GameObject::Create(name);
        // The object stays inactive while the fields are set, so the activation at the end already
        // sees playOnAwake as false and starts nothing.
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->rateOverTime = 0.f;
        ps->startLifetime = 1.f;
        ps->startSpeed = 0.f;
        go->SetActive(true);
        return ps;
    }
};

// Three particles fit under the maximum of five, the request for ten is cut to the two free
// places, and a negative count adds nothing. Emit creates the particles at once, with no frame
// needed.
TEST_F(ParticleSystemTest, EmitAddsParticlesUpToTheMaximum) {
    ParticleSystem* ps = Make();
    ps->maxParticles = 5;
    ps->startColor = {1, 0.5f, 0, 1};
    ps->startSize = 0.3f;
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 3);
    EXPECT_FALSE(ps->isPlaying()) << "Emit works without playing";
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 5);
    ps->Emit(-4);
    EXPECT_EQ(ps->particleCount(), 5);
    for (const Particle& p : ps->particles()) {
        EXPECT_EQ(p.color, glm::vec4(1, 0.5f, 0, 1));
        EXPECT_FLOAT_EQ(p.size, 0.3f);
        EXPECT_FLOAT_EQ(p.remainingLifetime, 1.f);
        EXPECT_FLOAT_EQ(p.startLifetime, 1.f);
    }
}

TEST_F(ParticleSystemTest, BurstsFireOncePerCycle) {
    struct Case {
        const char* what;
        bool looping;
        int frames;  // of kStep, the cycle lasting 1 s
        int expected;
    };
    // Nine frames end at 0.5625 s, just past the burst at 0.5, giving 10 + 5. Forty frames last
    // 2.5 s, yet the one-shot stays at 17 because its cycle does not repeat. Forty-eight frames
    // end exactly at 3 s: the third cycle's end burst is included, while the fourth cycle's
    // opening burst is left to the next frame, so the count is 51 and not 61.
    const Case cases[] = {
        {"first frame fires the burst at 0", false, 1, 10},
        {"mid-cycle burst on its frame", false, 9, 15},
        {"one-shot fires its end burst and stops", false, 40, 17},
        {"looping fires every cycle", true, 48, 3 * 17},
    };
    for (const Case& c : cases) {
        // The reset comes before Make, so a case starts without the systems of the case before it.
        Engine::ResetForTests();
        ParticleSystem* ps = Make();
        ps->duration = 1.f;
        ps->looping = c.looping;
        // The lifetime outlasts the longest case of 3 s, so nothing dies and the live count equals
        // the number emitted.
        ps->startLifetime = 100.f;
        ps->bursts = {{0.f, 10}, {0.5f, 5}, {1.f, 2}};
        ps->Play();
        Steps(c.frames);
        EXPECT_EQ(ps->particleCount(), c.expected) << c.what;
    }
}

// One large step must walk through the cycles it crosses instead of only wrapping the time. The
// four expected bursts also rely on looping being on by default, since the test does not set it.
TEST_F(ParticleSystemTest, LoopingBurstsAreNotLostInAFrameSpanningCycles) {
    ParticleSystem* ps = Make();
    ps->duration = 1.f;
    ps->startLifetime = 100.f;
    ps->bursts = {{0.f, 1}};
    ps->Play();
    ps->Simulate(3.5f);  // cycles starting at 0, 1, 2 and 3
    EXPECT_EQ(ps->particleCount(), 4);
    // Three whole cycles are taken off the 3.5 s, which leaves 0.5 s in the current one.
    EXPECT_NEAR(ps->time(), 0.5f, 1e-5f);
}

// A frame earns less than one particle, so the remainder has to be kept between frames. After six
// frames 1.125 has built up: one particle is emitted and 0.125 carried on. Rounding down without
// the carry would emit nothing at all. Sixteen frames make 16 * 0.1875 = 3 exactly.
TEST_F(ParticleSystemTest, RateOverTimeCarriesFractions) {
    ParticleSystem* ps = Make();
    ps->startLifetime = 100.f;
    ps->rateOverTime = 3.f;  // 0.1875 per frame
    ps->Play();
    Steps(16);
    EXPECT_EQ(ps->particleCount(), 3);
    Steps(16);
    EXPECT_EQ(ps->particleCount(), 6);
}

// The lifetime of 0.5 s is eight frames. After seven, one kStep remains; the eighth brings it to
// zero, which already counts as dead. The handler receives the particle with its spent lifetime,
// and both the event and diedCount register the four deaths.
TEST_F(ParticleSystemTest, ParticlesDieAtTheEndOfTheirLifetime) {
    ParticleSystem* ps = Make();
    ps->startLifetime = 0.5f;
    int diedEvents = 0;
    ps->onParticleDied.Connect([&](const Particle& p) {
        ++diedEvents;
        EXPECT_LE(p.remainingLifetime, 0.f);
    });
    ps->Emit(4);
    Steps(7);
    EXPECT_EQ(ps->particleCount(), 4);
    EXPECT_FLOAT_EQ(ps->particles()[0].remainingLifetime, kStep);
    Steps(1);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(ps->diedCount(), 4u);
    EXPECT_EQ(diedEvents, 4);
}

TEST_F(ParticleSystemTest, GetSetRoundTripAndSelfRemovalIsNotDeath) {
    ParticleSystem* ps = Make();
    ps->maxParticles = 4;
    ps->Emit(3);
    std::vector<Particle> live;
    // The vector is the game's own copy, so the edits below reach the system only through
    // SetParticles.
    ASSERT_EQ(ps->GetParticles(live), 3);
    live[0].position = {5, 6, 7};
    live[1].remainingLifetime = 0.f;  // dies at the next step
    live.erase(live.begin() + 2);     // removed by the game
    ps->SetParticles(live);
    std::vector<Particle> back;
    ps->GetParticles(back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].position, glm::vec3(5, 6, 7));
    // Two particles were handed back and one has no lifetime left, so this step leaves one.
    // diedCount is 1, not 2: the particle erased from the vector is not counted as a death.
    Frames(1, 0.01f);
    EXPECT_EQ(ps->particleCount(), 1);
    EXPECT_EQ(ps->diedCount(), 1u);

    // More than fit are dropped, and a NaN lifetime cannot keep a particle alive.
    std::vector<Particle> many(10);
    for (Particle& p : many) p.remainingLifetime = 1.f;
    // Comparisons such as NaN <= 0 are false, so a removal test written only that way would keep
    // this particle forever. It sits first in the list, so it is among the four that fit, and the
    // count falls from four to three on the next step.
    many[0].remainingLifetime = NAN;
    ps->SetParticles(many);
    EXPECT_EQ(ps->particleCount(), 4);
    Frames(1, 0.01f);
    EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(ParticleSystemTest, SameSeedSameParticles) {
    auto run = [&](uint64_t seed) {
        Engine::ResetForTests();
        // Seeding follows the reset and precedes Make, so the system is created and run from a
        // known random state. The ranges below give the particles values that vary, so that equal
        // results mean something.
        Random::InitState(seed);
        ParticleSystem* ps = Make();
        ps->shape = ParticleShape::Sphere;
        ps->shapeRadius = 2.f;
        ps->startSpeed = {1.f, 4.f};
        ps->startLifetime = {0.5f, 2.f};
        ps->startSize = {0.1f, 0.4f};
        ps->rateOverTime = 50.f;
        ps->Play();
        Frames(20);
        std::vector<Particle> out;
        ps->GetParticles(out);
        return out;
    };
    const auto a = run(7), b = run(7), c = run(8);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].velocity, b[i].velocity);
        EXPECT_EQ(a[i].remainingLifetime, b[i].remainingLifetime);
    }
    // A different seed must give a different result; otherwise the equality above would also pass
    // if the seed were ignored.
    EXPECT_NE(a[0].position, c[0].position);
}

// Both emitters emit at x = 10 and then move to x = 20. With a start speed of zero the particles
// do not travel by themselves, so the difference in position comes from the simulation space
// alone.
TEST_F(ParticleSystemTest, WorldParticlesStayBehindLocalOnesFollowTheEmitter) {
    ParticleSystem* world = Make("World");
    ParticleSystem* local = Make("Local");
    world->simulationSpace = ParticleSpace::World;
    local->simulationSpace = ParticleSpace::Local;
    for (ParticleSystem* ps : {world, local}) {
        ps->transform()->SetPosition({10, 0, 0});
        ps->Emit(1);
        ps->transform()->SetPosition({20, 0, 0});
    }
    Frames(1);
    const auto worldPos = [](ParticleSystem* ps) {
        // Particle positions are stored in the system's simulation space, so both kinds go through
        // simulationToWorld before they are compared. The w of 1 makes the matrix's translation
        // apply.
        return glm::vec3(ps->simulationToWorld() * glm::vec4(ps->particles()[0].position, 1.f));
    };
    EXPECT_EQ(worldPos(world), glm::vec3(10, 0, 0));
    EXPECT_EQ(worldPos(local), glm::vec3(20, 0, 0));

    // The render frame places them the same way.
    const RenderFrame& f = RenderWorld::lastFrame();
    ASSERT_EQ(f.particles.size(), 2u);
    EXPECT_EQ(f.stats.particles, 2);
}

TEST_F(ParticleSystemTest, GravityAndSpeedMoveParticlesInTheirSpace) {
    ParticleSystem* ps = Make();
    ps->simulationSpace = ParticleSpace::World;
    ps->transform()->SetEulerAngles({0, 90, 0});  // forward is +x
    // With no spread the full speed of 2 goes along forward; a wider angle could turn part of it
    // away from x and miss the expected value.
    ps->shapeAngle = 0.f;
    ps->startSpeed = 2.f;
    ps->gravityModifier = 1.f;
    ps->Emit(1);
    EXPECT_NEAR(ps->particles()[0].velocity.x, 2.f, 1e-5f);
    // In 0.1 s gravity adds -9.81 * 0.1 = -0.981 to the vertical velocity, and the start speed
    // carries the particle 2 * 0.1 = 0.2 along x.
    Frames(1, 0.1f);
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.velocity.y, -0.981f, 1e-4f);
    EXPECT_NEAR(p.position.x, 0.2f, 1e-5f);
}

TEST_F(ParticleSystemTest, PlayingEndsWhenTheLastParticleOfAOneShotDies) {
    ParticleSystem* ps = Make();
    ps->looping = false;
    ps->duration = 0.25f;
    ps->startLifetime = 0.5f;
    ps->bursts = {{0.f, 3}};
    ps->Play();
    // Four frames reach the duration of 0.25 s, so emission is over, but isPlaying stays true
    // while particles from the burst are still alive.
    Steps(4);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    Steps(4);
    EXPECT_EQ(ps->particleCount(), 3);
    // The particles live for eight frames but die in the ninth, because the frame that emits them
    // does not age them. Particles made by Emit before the first frame, as in the lifetime test
    // above, die in the eighth.
    Steps(1);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isAlive());
}

TEST_F(ParticleSystemTest, StopKeepsOrClearsParticles) {
    ParticleSystem* ps = Make();
    ps->rateOverTime = 80.f;
    ps->Play();
    Steps(2);
    const int alive = ps->particleCount();
    ASSERT_GT(alive, 0);
    // Stop ends isPlaying at once even with particles alive, unlike a one-shot running out. The
    // three frames run here stay well within the 1 s lifetime, so an unchanged count means no
    // births and no deaths.
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    Steps(1);
    EXPECT_EQ(ps->particleCount(), alive) << "no new particles, old ones live on";
    ps->Stop(true);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, GameTimeFreezesUnlessUnscaled) {
    ParticleSystem* scaled = Make();
    ParticleSystem* unscaled = Make();
    unscaled->useUnscaledTime = true;
    scaled->Emit(1);
    unscaled->Emit(1);
    // With the time scale at zero the scaled system does not age, while the unscaled one loses 8 *
    // 0.0625 = 0.5 s.
    Time::timeScale = 0.f;
    Steps(8);
    EXPECT_FLOAT_EQ(scaled->particles()[0].remainingLifetime, 1.f);
    EXPECT_FLOAT_EQ(unscaled->particles()[0].remainingLifetime, 0.5f);
}

TEST_F(ParticleSystemTest, DeactivatingClearsAndPlayOnAwakeRestarts) {
    ParticleSystem* ps = Make();
    // Make has already activated the object, so this setting takes effect only at the next
    // activation further down.
    ps->playOnAwake = true;
    ps->Emit(5);
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
}

TEST_F(ParticleSystemTest, HandlerMayDestroyTheSystemItListensTo) {
    ParticleSystem* a = Make("A");
    ParticleSystem* b = Make("B");
    // The lifetime is shorter than one step, so the particles of both systems are due to die in
    // the same frame.
    a->startLifetime = 0.01f;
    b->startLifetime = 0.01f;
    a->Emit(3);
    b->Emit(3);
    int calls = 0;
    Ref<ParticleSystem> bRef(b);
    a->onParticleDied.Connect([&](const Particle&) {
        ++calls;
        // The first death destroys the very system that is reporting it, and the other one that is
        // due in the same frame. Neither the event, the particle loop nor the walk over the
        // systems may touch them afterwards; the single call shows that the two remaining deaths
        // are not reported.
        DestroyImmediate(a->gameObject());
        // The Ref turns false once its target is destroyed, which the raw pointer could not show.
        if (bRef) DestroyImmediate(bRef->gameObject());
    });
    Steps(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(bRef);
}

}  // namespace

namespace {

// Idle systems are left out of the frame's simulation; one that starts, or comes back after
// being switched off, must still run, and be listed once.
TEST_F(ParticleSystemTest, IdleSystemStartsOnPlayAndReturnsOnceAfterReenabling) {
    ParticleSystem* ps = Make();
    ps->looping = false;
    ps->duration = 0.5f;
    ps->bursts = {ParticleBurst{0.f, 5}};
    // These frames pass with nothing to simulate, so the Play that follows has to bring back a
    // system that was left out.
    Steps(3);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    Steps(1);
    EXPECT_EQ(ps->particleCount(), 5);
    Steps(20);  // lifetime 1 s: all gone, the system idles again
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    // Two rounds of switching off and on would leave duplicates if enabling simply appended the
    // system to the live list again.
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    EXPECT_EQ(std::count(ParticleSystem::Live().begin(), ParticleSystem::Live().end(), ps), 1);
    // Playing again after the one-shot has ended starts a new cycle from zero, so the burst at 0
    // fires a second time.
    ps->Play();
    Steps(1);
    EXPECT_EQ(ps->particleCount(), 5);
}

}  // namespace

// Effects must not move the game's numbers: random gate bonuses are dealt from the same seed, so a
// burst of sparks that drew from it would change the next gate.
TEST_F(ParticleSystemTest, EmittingLeavesTheGamesRandomAlone) {
    Random::InitState(7);
    // This is the first number drawn after the seed. The same seed is set again below, and the
    // draw after emitting must still return it.
    const uint32_t expected = Random::NextU32();

    Random::InitState(7);
    ParticleSystem* ps = Make();
    ps->shape = ParticleShape::Sphere;
    // The ranges and the sphere shape give emission something to randomise; with fixed values it
    // might need no random numbers and the check would prove little.
    ps->startSpeed = ParticleRange(1.f, 3.f);
    ps->startSize = ParticleRange(0.1f, 0.4f);
    ps->shapeRadius = 0.5f;
    ps->Emit(200);
    EXPECT_EQ(Random::NextU32(), expected);
}

TEST_F(ParticleSystemTest, TheSameSeedEmitsTheSameParticles) {
    // The engine is not reset between the two calls, so the second system is created while the
    // first still exists. Equal velocities show that the result follows the seed and not how many
    // systems were made before.
    auto emit = [this] {
        Random::InitState(11);
        ParticleSystem* ps = Make();
        ps->shape = ParticleShape::Sphere;
        ps->startSpeed = ParticleRange(1.f, 3.f);
        ps->Emit(5);
        std::vector<glm::vec3> velocities;
        for (const Particle& p : ps->particles()) velocities.push_back(p.velocity);
        return velocities;
    };
    const std::vector<glm::vec3> first = emit();
    EXPECT_EQ(first, emit());
    // Particles of one emission must differ among themselves, which would fail if the random
    // sequence restarted for each particle.
    EXPECT_NE(first[0], first[1]);
}
