// Coin flight: every requested coin is paid exactly once, one per arriving particle, and the
// coins of a flight cut short (particles dying early, a scene reload, a capped burst) are
// paid at once; the pacing, the step length, the sounds and the log line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EngineFixture.h"
#include "feedback/ParticleControl.h"
#include "game_flow/UIManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace {

// Runs coin flights on an engine particle system, frame by frame, and compares the coins requested
// with the balance in UIManager::COINS. SetUp builds a HUD icon as the target and a separate
// object holding the particle system and the ParticleControl. A test starts a flight with
// PlayControlledParticles, steps it with Frames or RunFlight, then reads the balance and
// coinEvents, which a handler on OnCoinAddedAction counts up. The balance and both actions are
// static and outlive a scene, so they are reset before and after each test.
class ParticleControlTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(1080, 1920);
        Quillo::UIManager::ResetStatics();
        // Cleared before connecting, because SetUp can run more than once on one fixture (the
        // scene reload test calls it per cut); a handler left connected would count each arrival
        // twice.
        ParticleControl::OnCoinAddedAction.Clear();
        ParticleControl::OnCoinsReleasedAction.Clear();
        coinEvents = 0;
        ParticleControl::OnCoinAddedAction.Connect([this] { ++coinEvents; });

        auto* canvasGo = engine::GameObject::Create("Hud");
        canvasGo->AddComponent<engine::RectTransform>();
        canvasGo->AddComponent<engine::Canvas>();
        auto* iconGo = engine::GameObject::Create("CoinIcon", canvasGo->transform());
        icon = iconGo->AddComponent<engine::RectTransform>();
        // Both anchors sit in the canvas corner, so anchoredPosition is measured from there and
        // kIcon is also the screen position the coins land on.
        icon->anchorMin = icon->anchorMax = {0.f, 0.f};
        icon->anchoredPosition = kIcon;
        icon->sizeDelta = {80.f, 80.f};

        auto* go = engine::GameObject::Create("CoinFlight");
        system = go->AddComponent<engine::ParticleSystem>();
        // No play on awake, no looping and a zero rate leave the flight's own burst as the one
        // source of particles, so particle counts can be compared with coin counts.
        system->playOnAwake = false;
        system->looping = false;
        system->duration = 1.f;
        system->screenSpace = true;
        system->simulationSpace = engine::ParticleSpace::World;
        system->rateOverTime = 0.f;
        // Without a start speed the particles stay where they were released, so any movement seen
        // is the work of the control.
        system->startSpeed = 0.f;
        // Far longer than a default flight of about one second of waiting and one of travel, so
        // particles die early just in the tests that shorten this.
        system->startLifetime = 20.f;
        // Above the largest burst flown here, 32767, so the cap matters just where a test lowers
        // it.
        system->maxParticles = 40000;
        control = go->AddComponent<ParticleControl>();
        control->pTime = 1.f;
        control->waitBeforeMove = 1.f;
    }
    void TearDown() override {
        // The handler captures this and the actions are static, so they are emptied before the
        // engine goes down and before the fixture is destroyed.
        ParticleControl::OnCoinAddedAction.Clear();
        ParticleControl::OnCoinsReleasedAction.Clear();
        Quillo::UIManager::ResetStatics();
        EngineTest::TearDown();
    }

    // Frames until the flight is over; false if it never ends.
    bool RunFlight(int maxFrames = 3000) {
        // 3000 frames of 1/60 s are 50 seconds, well past any flight in these tests.
        for (int f = 0; f < maxFrames; ++f) {
            // Tested before a frame is stepped, so a flight that is already over costs no extra
            // frame. Both conditions must hold, since the flight and the playing are reported
            // separately.
            if (!control->flightActive() && !control->IsPlaying()) return true;
            Frames(1);
        }
        return false;
    }

    // The middle of the 1080 x 1920 screen, 360 px across and 840 px up from the icon, so about
    // 914 px of travel.
    static constexpr glm::vec2 kCentre{540.f, 960.f};
    static constexpr glm::vec2 kIcon{900.f, 1800.f};
    engine::RectTransform* icon = nullptr;
    engine::ParticleSystem* system = nullptr;
    ParticleControl* control = nullptr;
    // Counts OnCoinAddedAction calls. Coins that never flew are paid without one, so this can end
    // lower than the balance.
    int coinEvents = 0;
};

TEST_F(ParticleControlTest, AFullFlightPaysExactlyTheRequestedCoinsOneEach) {
    // The same control flies all five sizes in turn, so state left from one flight would show in
    // the next. 32767 is the most that can fly in one burst.
    for (int n : {0, 1, 10, 500, 32767}) {
        // A new flight adds to the balance and does not reset it, so both counters start again by
        // hand.
        Quillo::UIManager::COINS = 0;
        coinEvents = 0;
        control->PlayControlledParticles(kCentre, icon, n);
        ASSERT_TRUE(RunFlight()) << n;
        EXPECT_EQ(Quillo::UIManager::COINS, n) << n;
        EXPECT_EQ(coinEvents, n) << "every coin arrived as a particle, n = " << n;
        EXPECT_EQ(control->flightPaid(), n);
        // Half a second more, to catch a late second payment.
        Frames(30);
        EXPECT_EQ(Quillo::UIManager::COINS, n) << "nothing more once ended, n = " << n;
    }
}

TEST_F(ParticleControlTest, EachArrivalIsOneAddCoinsCall) {
    engine::LogCapture log;
    control->PlayControlledParticles(kCentre, icon, 25);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(log.Count("adding coins: 1"), 25u);
    // This pattern leaves out the amount, so it would also match a batch such as "adding coins:
    // 5"; equal counts rule that out.
    EXPECT_EQ(log.Count("adding coins: "), 25u);
}

TEST_F(ParticleControlTest, ZeroOrNegativeCountsEmitAndPayNothingAndStillEnd) {
    for (int n : {0, -1, -500}) {
        control->PlayControlledParticles(kCentre, icon, n);
        // One frame is enough for a burst to appear, as the burst test below shows, so zero
        // particles here means nothing was emitted.
        Frames(1);
        EXPECT_EQ(system->particleCount(), 0);
        // A count below one must not leave the flight waiting for arrivals that cannot come.
        ASSERT_TRUE(RunFlight()) << n;
        EXPECT_EQ(Quillo::UIManager::COINS, 0) << n;
        EXPECT_EQ(coinEvents, 0);
    }
}

TEST_F(ParticleControlTest, BurstReleasedAtThePositionThenHoldsUntilTheFlightStarts) {
    control->PlayControlledParticles({100.f, 200.f}, icon, 5);
    // Checked before any frame has run: the move and the burst setup happen inside the call.
    EXPECT_EQ(control->transform()->position(), glm::vec3(100.f, 200.f, 0.f));
    ASSERT_FALSE(system->bursts.empty());
    EXPECT_EQ(system->bursts[0].count, 5);
    EXPECT_EQ(system->bursts[0].time, 0.f);
    Frames(1);
    ASSERT_EQ(system->particleCount(), 5);
    for (const engine::Particle& p : system->particles())
        EXPECT_EQ(glm::vec2(p.position), glm::vec2(100.f, 200.f));
    // Together with the frame above this is 51 frames, 0.85 s, so the one-second wait is not over
    // and the positions must still match exactly.
    Frames(50);  // within waitBeforeMove
    for (const engine::Particle& p : system->particles())
        EXPECT_EQ(glm::vec2(p.position), glm::vec2(100.f, 200.f));
}

TEST_F(ParticleControlTest, StepIsTheWholeDistanceOverPTimeWhateverIsLeft) {
    // 600 px from the icon with pTime 1: 600 x dt per pass, the same on every pass.
    const glm::vec2 start = kIcon - glm::vec2(600.f, 0.f);
    control->PlayControlledParticles(start, icon, 1);
    float lastX = start.x;
    int passes = 0;
    // The wait takes about 60 of these 200 frames. Twenty passes of 10 px cover 200 of the 600 px,
    // so the coin is still in the air when the loop ends.
    for (int f = 0; f < 200 && passes < 20; ++f) {
        Frames(1);
        const float x = system->particles().at(0).position.x;
        if (x != lastX) {
            // A step taken from the remaining distance would already shrink to 590 / 60 = 9.83 px
            // on the second pass, outside this tolerance.
            EXPECT_NEAR(x - lastX, 600.f / 60.f, 1e-2f) << "pass " << passes;
            EXPECT_EQ(system->particles().at(0).position.z, 0.f);
            lastX = x;
            ++passes;
        }
    }
    // Guards against a loop that ran out of frames without seeing the coin move, which would have
    // checked nothing.
    EXPECT_EQ(passes, 20);
}

TEST_F(ParticleControlTest, PacedOnePassPerFrameThenEverySecondFrame) {
    control->waitBeforeMove = 0.f;
    // At this pace a pass moves the coin by 840 / 100 / 60 = 0.14 px in y, enough to tell from
    // standing still and far too little to arrive within 200 frames.
    control->pTime = 100.f;  // slow, so every pass moves the coin
    control->PlayControlledParticles(kCentre, icon, 1);
    // Frame numbers in which the coin moved; the gaps between neighbours are the pacing.
    std::vector<int> moved;
    float lastY = kCentre.y;
    for (int f = 0; f < 200; ++f) {
        Frames(1);
        const float y = system->particles().at(0).position.y;
        if (y != lastY) moved.push_back(engine::Time::frameCount);
        lastY = y;
    }
    // Must stop the test when it fails, as the loops below index up to 57 without a check and need
    // entries beyond 64 to compare anything.
    ASSERT_GT(moved.size(), 70u);
    // The timer gains half a frame per pass: 60 passes one frame apart, then two apart.
    for (size_t i = 1; i < 58; ++i) EXPECT_EQ(moved[i] - moved[i - 1], 1) << i;
    // Entries 58 to 63 are left out, because the rhythm changes around there and the exact pass is
    // not fixed by this test.
    for (size_t i = 64; i < moved.size(); ++i) EXPECT_EQ(moved[i] - moved[i - 1], 2) << i;
}

TEST_F(ParticleControlTest, PaidInThePassAfterTheOneThatLandsIt) {
    // One step would be about 914 / 0.001 / 60 = 15 000 px, so the coin has to be stopped at the
    // icon and not carried past it.
    control->pTime = 0.001f;  // lands in its first pass
    control->PlayControlledParticles(kCentre, icon, 3);
    int landedFrame = -1;
    int paidFrame = -1;
    for (int f = 0; f < 200 && paidFrame < 0; ++f) {
        Frames(1);
        const glm::vec2 at(system->particles().at(0).position);
        // An exact comparison: landing puts the coin on the target itself, not merely near it.
        if (landedFrame < 0 && at == kIcon) {
            landedFrame = engine::Time::frameCount;
            EXPECT_EQ(Quillo::UIManager::COINS, 0) << "not in the landing pass";
        }
        if (Quillo::UIManager::COINS == 3) paidFrame = engine::Time::frameCount;
    }
    // Without a recorded landing the next comparison would mean nothing.
    ASSERT_GT(landedFrame, 0);
    EXPECT_EQ(paidFrame, landedFrame + 1);
    // Paid coins turn invisible on the icon.
    for (const engine::Particle& p : system->particles()) EXPECT_EQ(p.color, glm::vec4(0.f));
}

TEST_F(ParticleControlTest, ParticlesDyingBeforeTheyArriveArePaidAsTheyDie) {
    control->pTime = 3.f;
    // After the one-second wait just half a second of a three-second flight remains, so no coin
    // reaches the icon and the whole sum has to come from dying particles.
    system->startLifetime = 1.5f;  // dies half-way
    control->PlayControlledParticles(kCentre, icon, 200);
    int frames = 0;
    // The count is still zero before the first frame emits the burst, so the second condition
    // keeps the loop going until particles exist.
    while (system->particleCount() > 0 || frames < 2) {
        EXPECT_EQ(Quillo::UIManager::COINS, 0) << "frame " << frames;
        Frames(1);
        ++frames;
        ASSERT_LT(frames, 400);
    }
    // The loop reads the balance before each frame, so the frame that removed the last particle is
    // first judged here.
    EXPECT_EQ(Quillo::UIManager::COINS, 200) << "paid in the frame they died";
    EXPECT_EQ(coinEvents, 200);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 200);
}

TEST_F(ParticleControlTest, SomeDieEarlyTheRestArriveEveryCoinOnce) {
    control->pTime = 1.f;
    // Particles living under a second die before they start to move, while those living well over
    // two have time to arrive, so both ways of paying run in one flight.
    system->startLifetime = engine::ParticleRange(0.2f, 4.f);
    control->PlayControlledParticles(kCentre, icon, 1000);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 1000);
    EXPECT_EQ(coinEvents, 1000);
}

TEST_F(ParticleControlTest, SceneReloadMidFlightPaysTheRestAtOnceExactlyOnce) {
    engine::SceneRegistry::Register(7, [] { engine::GameObject::Create("Fresh"); });
    // Frame 0 cuts before the burst is emitted and 30 during the wait. The last two come about a
    // second after the wait ends, around the time the coins land and are paid.
    for (int cutAt : {0, 30, 60 + 62, 60 + 70}) {
        engine::Engine::ResetForTests();
        // The previous round's scene is gone, so the HUD and the flight are built again. This also
        // zeroes the balance and reconnects the counter.
        SetUp();
        control->PlayControlledParticles(kCentre, icon, 500);
        Frames(cutAt);
        const int before = Quillo::UIManager::COINS;
        EXPECT_LE(before, 500);
        // The load is carried out during the next frame, not here, hence the Frames(1) before the
        // balance is read.
        engine::SceneManager::LoadScene(7);
        Frames(1);
        EXPECT_EQ(Quillo::UIManager::COINS, 500) << "cut at frame " << cutAt;
        // Anything of the old flight that survived the load would pay a second time in these
        // frames.
        Frames(200);
        EXPECT_EQ(Quillo::UIManager::COINS, 500) << "cut at frame " << cutAt;
        TearDown();
    }
    engine::SceneRegistry::Clear();
}

TEST_F(ParticleControlTest, DestroyingOrDeactivatingTheFlightPaysTheRest) {
    control->PlayControlledParticles(kCentre, icon, 40);
    // Still within the wait, so none of the 40 coins has been paid when the object is switched
    // off.
    Frames(10);
    control->gameObject()->SetActive(false);
    // No frame runs in between: deactivating pays inside the call.
    EXPECT_EQ(Quillo::UIManager::COINS, 40);
    // Coming back must neither resume the old flight nor pay it again.
    control->gameObject()->SetActive(true);
    Frames(300);
    EXPECT_EQ(Quillo::UIManager::COINS, 40);

    control->PlayControlledParticles(kCentre, icon, 15);
    // Ten frames past the wait, with the coins on their way. The total of 55 is the earlier 40
    // plus these 15.
    Frames(70);
    engine::Destroy(control->gameObject());
    Frames(1);
    EXPECT_EQ(Quillo::UIManager::COINS, 55);
}

TEST_F(ParticleControlTest, DisablingOnlyTheComponentLetsTheFlightFinish) {
    control->PlayControlledParticles(kCentre, icon, 12);
    Frames(5);
    // Unlike deactivating the object, this neither pays the coins at once nor stops them.
    control->SetEnabled(false);
    EXPECT_EQ(Quillo::UIManager::COINS, 0);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 12);
    EXPECT_EQ(coinEvents, 12);
}

TEST_F(ParticleControlTest, CoinsBeyondTheSystemCapOrTheBurstLimitAreStillPaid) {
    struct Case {
        int maxParticles;
        int requested;
        // The smallest of the request, maxParticles and the burst limit of 32767. With 500
        // requested and a cap of 100, 100 coins fly and raise events and the other 400 are just
        // added to the balance.
        int flown;
    };
    for (const Case& c : {Case{100, 500, 100}, Case{0, 30, 0}, Case{40000, 40000, 32767}}) {
        Quillo::UIManager::COINS = 0;
        coinEvents = 0;
        system->maxParticles = c.maxParticles;
        control->PlayControlledParticles(kCentre, icon, c.requested);
        ASSERT_TRUE(RunFlight());
        EXPECT_EQ(Quillo::UIManager::COINS, c.requested) << c.requested;
        EXPECT_EQ(coinEvents, c.flown) << "one event per coin that flew";
    }
}

TEST_F(ParticleControlTest, ExtraParticlesOfTheTemplateAreNotCoins) {
    // Some 200 extra particles a second join the 50 coins. Counting any of them as a coin would
    // push the sum past 50.
    system->rateOverTime = 200.f;  // a template emitting on its own
    // A looping system does not run out by itself, so this also checks that the flight still comes
    // to an end.
    system->looping = true;
    control->PlayControlledParticles(kCentre, icon, 50);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 50);
    EXPECT_EQ(coinEvents, 50);
}

TEST_F(ParticleControlTest, ANewFlightSettlesTheOneStillRunning) {
    control->PlayControlledParticles(kCentre, icon, 300);
    // 30 frames past the wait, about half-way to the icon.
    Frames(90);
    control->PlayControlledParticles(kCentre, icon, 70);
    // Read before another frame runs, so the old flight is settled inside the second call.
    EXPECT_EQ(Quillo::UIManager::COINS, 300) << "the first flight's coins all paid";
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 370);
}

TEST_F(ParticleControlTest, TargetMovingOrGoneMidFlight) {
    control->PlayControlledParticles(kCentre, icon, 20);
    Frames(80);
    // Removed immediately rather than at the end of a frame, so the very next pass has to cope
    // without a target.
    engine::DestroyImmediate(icon->gameObject());
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 20);
}

TEST_F(ParticleControlTest, LogLineKeepsItsDoubleSemicolon) {
    engine::LogCapture log;
    control->PlayControlledParticles(kCentre, icon, 500);
    // Just past the 60 frames of waiting, when the coins begin to move.
    Frames(61);
    EXPECT_TRUE(log.Contains("total coins: 500;; particles created: 500"));
}

TEST_F(ParticleControlTest, SoundsAndTheReleaseEvent) {
    int released = 0;
    ParticleControl::OnCoinsReleasedAction.Connect([&] { ++released; });
    // Without a release sound the release event stays quiet.
    control->PlayControlledParticles(kCentre, icon, 5);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(released, 0);

    auto* releaseSource = control->gameObject()->AddComponent<engine::AudioSource>();
    releaseSource->playOnAwake = false;
    // A minute long, so isPlaying turns false when something stops the source and not because the
    // clip ran out.
    releaseSource->clip = engine::AudioClip::CreateVirtual("CoinBag", 60.f);
    auto* coinSource = control->gameObject()->AddComponent<engine::AudioSource>();
    coinSource->playOnAwake = false;
    coinSource->clip = engine::AudioClip::CreateVirtual("Coin", 60.f);
    control->releaseCoinsSound = releaseSource;
    control->coinSound = coinSource;
    control->PlayControlledParticles(kCentre, icon, 40);
    // Raised inside the call, before any frame; the coin sound waits for the first coin to be
    // paid.
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(releaseSource->isPlaying());
    EXPECT_FALSE(control->fountainSoundPlayed);
    while (Quillo::UIManager::COINS < 5 + 1) Frames(1);
    // The first flight left 5 coins, so a balance of 6 or more means the second one has begun to
    // pay.
    EXPECT_TRUE(coinSource->isPlaying());
    EXPECT_TRUE(control->fountainSoundPlayed);
    // Once per flight: stopped here, the rest of the shower does not start it again.
    coinSource->Stop();
    ASSERT_TRUE(RunFlight());
    EXPECT_FALSE(coinSource->isPlaying());
    EXPECT_EQ(Quillo::UIManager::COINS, 45);
}

}  // namespace
