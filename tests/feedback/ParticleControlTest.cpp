// Coin flight: every requested coin is paid exactly once, one per arriving particle (a share
// per particle past the cap), and the coins of a flight cut short (particles dying early, a
// scene reload) are paid at once; the heap, the stream, the curves, the spin, the sounds and
// the log lines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>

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

// Flies coins from a heap to a HUD icon and checks the money and events that come out. SetUp
// builds the icon and a quiet particle template; a test starts a flight with
// PlayControlledParticles, then steps it with Frames or RunFlight. COINS is the balance and
// coinEvents counts arriving particles, so the two differ when a particle carries several coins;
// flightPaid can run ahead of COINS because credits are grouped. The signals and the balance are
// static and are reset before and after each test.
class ParticleControlTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Screen::SetSize(1080, 1920);
        Quillo::UIManager::ResetStatics();
        // Cleared before connecting: the reload test calls SetUp a second time with the first
        // handler still attached, and two handlers would count every coin twice.
        ParticleControl::OnCoinAddedAction.Clear();
        ParticleControl::OnCoinsReleasedAction.Clear();
        coinEvents = 0;
        ParticleControl::OnCoinAddedAction.Connect([this] { ++coinEvents; });

        auto* canvasGo = engine::GameObject::Create("Hud");
        canvasGo->AddComponent<engine::RectTransform>();
        canvasGo->AddComponent<engine::Canvas>();
        auto* iconGo = engine::GameObject::Create("CoinIcon", canvasGo->transform());
        icon = iconGo->AddComponent<engine::RectTransform>();
        // With both anchors in the same corner, anchoredPosition is a plain pixel offset from it,
        // so the icon sits at kIcon.
        icon->anchorMin = icon->anchorMax = {0.f, 0.f};
        icon->anchoredPosition = kIcon;
        icon->sizeDelta = {80.f, 80.f};

        auto* go = engine::GameObject::Create("CoinFlight");
        system = go->AddComponent<engine::ParticleSystem>();
        system->playOnAwake = false;
        system->looping = false;
        system->duration = 1.f;
        system->screenSpace = true;
        system->simulationSpace = engine::ParticleSpace::World;
        system->rateOverTime = 0.f;
        system->startSpeed = 0.f;
        // Far longer than the hold and the flight together, so particles die on their way only in
        // the tests that shorten this.
        system->startLifetime = 20.f;
        system->maxParticles = 40000;
        control = go->AddComponent<ParticleControl>();
        // One second is 60 test frames. Together with the hold, the first coin arrives about 1 +
        // 60 + 60 = 121 frames after the call, and the frame counts in the tests below rest on
        // that.
        control->pTime = 1.f;
        control->waitBeforeMove = 1.f;
    }
    void TearDown() override {
        ParticleControl::OnCoinAddedAction.Clear();
        ParticleControl::OnCoinsReleasedAction.Clear();
        Quillo::UIManager::ResetStatics();
        EngineTest::TearDown();
    }

    // Frames until the flight is over; false if it never ends.
    bool RunFlight(int maxFrames = 3000) {
        for (int f = 0; f < maxFrames; ++f) {
            // Checked before stepping, so a flight that is already over costs no extra frame. Both
            // the payout and the particle system have to be finished.
            if (!control->flightActive() && !control->IsPlaying()) return true;
            Frames(1);
        }
        return false;
    }

    static constexpr glm::vec2 kCentre{540.f, 960.f};
    static constexpr glm::vec2 kIcon{900.f, 1800.f};
    engine::RectTransform* icon = nullptr;
    engine::ParticleSystem* system = nullptr;
    ParticleControl* control = nullptr;
    int coinEvents = 0;
};

TEST_F(ParticleControlTest, AFullFlightPaysExactlyTheRequestedCoins) {
    struct Case {
        int requested;
        int particles;  // one coin each up to the cap, then shares
    };
    const int cap = ParticleControl::kMaxCoinParticles;
    // The cap itself is the last count with one coin per particle; at cap + 1 some particle has to
    // carry two.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{10, 10}, Case{500, 500}, Case{cap, cap},
                          Case{cap + 1, cap}, Case{32767, cap}}) {
        Quillo::UIManager::COINS = 0;
        coinEvents = 0;
        control->PlayControlledParticles(kCentre, icon, c.requested);
        // The number of particles is settled in the call, before the burst has been emitted.
        EXPECT_EQ(control->flightParticles(), c.particles) << c.requested;
        ASSERT_TRUE(RunFlight()) << c.requested;
        EXPECT_EQ(Quillo::UIManager::COINS, c.requested) << c.requested;
        EXPECT_EQ(coinEvents, c.particles) << "every particle arrived, n = " << c.requested;
        EXPECT_EQ(control->flightPaid(), c.requested);
        // Half a second, longer than the 0.15 s between credits, so a late credit would show up.
        Frames(30);
        EXPECT_EQ(Quillo::UIManager::COINS, c.requested) << "nothing more once ended, n = " << c.requested;
    }
}

TEST_F(ParticleControlTest, ArrivalsAreCreditedTogetherAFewTimesASecond) {
    engine::LogCapture log;
    control->PlayControlledParticles(kCentre, icon, 2000);
    std::vector<int> payingFrames;
    int last = 0;
    for (int f = 0; f < 600 && (control->flightActive() || control->IsPlaying()); ++f) {
        Frames(1);
        // The balance never runs ahead of the coins that arrived, nor far behind them.
        EXPECT_LE(Quillo::UIManager::COINS, control->flightActive() ? control->flightPaid() : 2000);
        if (Quillo::UIManager::COINS != last) payingFrames.push_back(f);
        last = Quillo::UIManager::COINS;
    }
    ASSERT_EQ(Quillo::UIManager::COINS, 2000);
    ASSERT_GE(payingFrames.size(), 3u);
    // 0.15 s apart (9 frames), but for the last credit, which comes with the last coin.
    for (size_t i = 1; i + 1 < payingFrames.size(); ++i)
        EXPECT_GE(payingFrames[i] - payingFrames[i - 1], 9) << i;
    // Summed from the lines themselves: together they tell the whole reward, one line a frame.
    long total = 0;
    size_t lines = 0;
    for (const engine::LogLine& line : log.Lines()) {
        const auto at = line.text.find("adding coins: ");
        if (at == std::string::npos) continue;
        // The searched text is 14 characters long, so this starts at the number; stol stops at the
        // first character that is not part of it.
        total += std::stol(line.text.substr(at + 14));
        ++lines;
    }
    EXPECT_EQ(total, 2000);
    EXPECT_EQ(lines, payingFrames.size());
    EXPECT_LE(lines, 10u) << "a line per credit, not per coin or per frame";
}

TEST_F(ParticleControlTest, ZeroOrNegativeCountsEmitAndPayNothingAndStillEnd) {
    // The balance is not reset between rounds, so a payment in any of them would also fail the
    // later ones.
    for (int n : {0, -1, -500}) {
        control->PlayControlledParticles(kCentre, icon, n);
        Frames(1);
        EXPECT_EQ(system->particleCount(), 0);
        ASSERT_TRUE(RunFlight()) << n;
        EXPECT_EQ(Quillo::UIManager::COINS, 0) << n;
        EXPECT_EQ(coinEvents, 0);
    }
}

TEST_F(ParticleControlTest, BurstReleasedAtThePositionThenHoldsUntilTheFlightStarts) {
    control->PlayControlledParticles({100.f, 200.f}, icon, 5);
    EXPECT_EQ(control->transform()->position(), glm::vec3(100.f, 200.f, 0.f));
    EXPECT_EQ(system->sprite, engine::ParticleSprite::Coin);
    ASSERT_FALSE(system->bursts.empty());
    EXPECT_EQ(system->bursts[0].count, 5);
    EXPECT_EQ(system->bursts[0].time, 0.f);
    // The burst comes out on the first frame after the call, not in the call.
    Frames(1);
    ASSERT_EQ(system->particleCount(), 5);
    for (const engine::Particle& p : system->particles())
        EXPECT_EQ(glm::vec2(p.position), glm::vec2(100.f, 200.f));
    // 51 frames in all, short of the 60 of the hold.
    Frames(50);  // within waitBeforeMove
    for (const engine::Particle& p : system->particles())
        EXPECT_EQ(glm::vec2(p.position), glm::vec2(100.f, 200.f));
}

TEST_F(ParticleControlTest, ACoinCurvesFromItsHeapToTheIconInPTime) {
    // One coin, 600 px left of the icon: it leaves at once and takes pTime (60 frames).
    control->waitBeforeMove = 0.f;
    // Start and icon share the same height, so x measures progress along the straight line and y
    // measures how far the coin strays from it.
    const glm::vec2 start = kIcon - glm::vec2(600.f, 0.f);
    control->PlayControlledParticles(start, icon, 1);
    Frames(1);  // the burst
    std::vector<glm::vec2> path;
    int paidAt = -1;
    for (int f = 1; f < 200 && paidAt < 0; ++f) {
        Frames(1);
        // The coin's particle is gone in the frame it is paid, so its position is read only while
        // it is unpaid; at(0) would throw on an empty list.
        if (Quillo::UIManager::COINS == 1)
            paidAt = f;
        else
            path.push_back(glm::vec2(system->particles().at(0).position));
    }
    ASSERT_NEAR(paidAt, 60, 1);
    EXPECT_EQ(system->particleCount(), 0) << "the icon takes the coin in";
    float along = 0.f;
    float widest = 0.f;
    for (const glm::vec2& at : path) {
        EXPECT_GE(at.x - start.x, along - 1e-3f) << "never turns back";
        along = at.x - start.x;
        widest = std::max(widest, std::abs(at.y - start.y));
    }
    // A quadratic curve strays at most half its control point's offset from the chord.
    EXPECT_GT(widest, 0.5f) << "a curve, not a line";
    // The middle control point weighs 2t(1 - t), which peaks at 0.5 when t = 0.5. A bend of 0.2,
    // for example, would put that point 120 px off the line and the path at most 60 px off.
    EXPECT_LE(widest, 0.5f * control->curveBend * 600.f + 1e-2f);
    // Eased: slow off the heap, fastest half-way.
    ASSERT_GT(path.size(), 40u);
    // Compares the first step with one near frame 30 of 60, where an eased motion is quickest; the
    // size check above keeps index 30 valid.
    EXPECT_LT(path[1].x - path[0].x, path[30].x - path[29].x);
}

TEST_F(ParticleControlTest, CoinsLeaveInAStreamAndArriveOneAfterAnother) {
    control->pTime = 0.5f;
    control->PlayControlledParticles(kCentre, icon, 300);
    std::map<int, int> paidByFrame;
    int last = 0;
    for (int f = 1; f < 600 && (control->flightActive() || control->IsPlaying()); ++f) {
        Frames(1);
        // Every coin is either still a particle or paid, never both, never neither.
        if (control->flightActive()) {
            // Checked only during the flight, since the particles still there after its end no
            // longer have to match the coins.
            EXPECT_EQ(system->particleCount() + control->flightPaid(), 300) << "frame " << f;
        }
        if (coinEvents != last) paidByFrame[f] = coinEvents - last;
        last = coinEvents;
    }
    ASSERT_EQ(Quillo::UIManager::COINS, 300);
    ASSERT_FALSE(paidByFrame.empty());
    const int first = paidByFrame.begin()->first;
    const int lastArrival = paidByFrame.rbegin()->first;
    // The burst's frame, the hold (60), then pTime (30) for the first, the stream (48) later the last.
    EXPECT_NEAR(first, 1 + 60 + 30, 2);
    // The first coin arrives near frame 91 and the last near 139.
    EXPECT_NEAR(lastArrival - first, 48, 2);
    // 300 coins over 48 frames average 6.25 a frame, so the limit of 8 below allows only slight
    // bunching.
    EXPECT_GE(paidByFrame.size(), 45u) << "a frame with arrivals nearly every frame of the stream";
    for (const auto& [frame, coins] : paidByFrame) EXPECT_LE(coins, 8) << "frame " << frame;
}

TEST_F(ParticleControlTest, EveryCoinSpinsAtItsOwnPhase) {
    control->PlayControlledParticles(kCentre, icon, 50);
    Frames(3);
    std::map<uint32_t, float> before;
    std::set<int> phases;
    for (const engine::Particle& p : system->particles()) {
        before[p.id] = p.spin;
        EXPECT_GE(p.spin, 0.f);
        // Just above two pi: the angle wraps round instead of growing.
        EXPECT_LT(p.spin, 6.2832f);
        // Sorts the angles into steps of 0.1, some 63 for a full turn: 1.57 falls into step 15.
        phases.insert(static_cast<int>(p.spin * 10.f));
    }
    EXPECT_GT(phases.size(), 20u) << "not one phase for the whole heap";
    Frames(1);
    // Matched by id, not by place in the list. Only a difference is asked for, because a spin that
    // wraps round becomes smaller.
    for (const engine::Particle& p : system->particles()) EXPECT_NE(p.spin, before.at(p.id)) << p.id;
}

TEST_F(ParticleControlTest, ParticlesDyingBeforeTheyArriveArePaidAsTheyDie) {
    control->pTime = 3.f;
    // 90 frames of life against a 60-frame hold and a 180-frame flight, so no particle can reach
    // the icon.
    system->startLifetime = 1.5f;  // dies half-way
    control->PlayControlledParticles(kCentre, icon, 200);
    int frames = 0;
    // There are no particles before the burst's frame, so without the second condition the loop
    // would end before it began.
    while (system->particleCount() > 0 || frames < 2) {
        EXPECT_EQ(Quillo::UIManager::COINS, 0) << "frame " << frames;
        Frames(1);
        ++frames;
        ASSERT_LT(frames, 400);
    }
    EXPECT_EQ(Quillo::UIManager::COINS, 200) << "paid in the frame they died";
    EXPECT_EQ(coinEvents, 200);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 200);
}

TEST_F(ParticleControlTest, SomeDieEarlyTheRestArriveEveryCoinOnce) {
    control->pTime = 1.f;
    // A coin needs about 2 s to arrive, or 2.8 s at the end of the stream. Lives from 0.2 s to 4 s
    // therefore end in the hold, on the way and after arrival, mixing both ways of being paid.
    system->startLifetime = engine::ParticleRange(0.2f, 4.f);
    control->PlayControlledParticles(kCentre, icon, 1000);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 1000);
    EXPECT_EQ(coinEvents, 1000);
}

TEST_F(ParticleControlTest, SceneReloadMidFlightPaysTheRestAtOnceExactlyOnce) {
    engine::SceneRegistry::Register(7, [] { engine::GameObject::Create("Fresh"); });
    // Before the burst, in the hold, as the stream starts, mid-stream and as the last arrive.
    for (int cutAt : {0, 30, 60 + 2, 60 + 70, 60 + 48 + 50}) {
        // The fixture's own SetUp and TearDown run once per test, so each cut rebuilds the engine
        // and the flight by hand.
        engine::Engine::ResetForTests();
        SetUp();
        control->PlayControlledParticles(kCentre, icon, 500);
        // Arrivals run from about frame 121 to 169, so only the cuts at 130 and 158 can find part
        // of the reward paid. A cut at 0 comes before any particle exists, and the coins are still
        // owed.
        Frames(cutAt);
        const int before = Quillo::UIManager::COINS;
        EXPECT_LE(before, 500);
        engine::SceneManager::LoadScene(7);
        // The load is carried out during this frame. After it control, system and icon point to
        // destroyed objects, so only the static balance is read.
        Frames(1);
        EXPECT_EQ(Quillo::UIManager::COINS, 500) << "cut at frame " << cutAt;
        Frames(200);
        EXPECT_EQ(Quillo::UIManager::COINS, 500) << "cut at frame " << cutAt;
        TearDown();
    }
    // The registry is shared by all tests, so scene 7 must not stay behind.
    engine::SceneRegistry::Clear();
}

TEST_F(ParticleControlTest, DestroyingOrDeactivatingTheFlightPaysTheRest) {
    control->PlayControlledParticles(kCentre, icon, 40);
    Frames(10);
    // Deactivating has to pay inside the call: the balance is checked without a frame in between.
    // Reactivating must not pay again.
    control->gameObject()->SetActive(false);
    EXPECT_EQ(Quillo::UIManager::COINS, 40);
    control->gameObject()->SetActive(true);
    Frames(300);
    EXPECT_EQ(Quillo::UIManager::COINS, 40);

    control->PlayControlledParticles(kCentre, icon, 15);
    Frames(70);
    // Destroy waits for the end of the frame, unlike DestroyImmediate, hence the single frame
    // before the check. At frame 70 the coins had left the heap but none had arrived.
    engine::Destroy(control->gameObject());
    Frames(1);
    EXPECT_EQ(Quillo::UIManager::COINS, 55);
}

TEST_F(ParticleControlTest, DisablingOnlyTheComponentLetsTheFlightFinish) {
    control->PlayControlledParticles(kCentre, icon, 12);
    Frames(5);
    // Unlike deactivating the object, this pays nothing at once. The flight still has to advance
    // and pay with its component disabled.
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
        int flown;
    };
    const int cap = ParticleControl::kMaxCoinParticles;
    // 500 coins on 100 particles come to 5 each, but 100 on 7 leave 2 over after 14 each, so
    // shares may be uneven while their sum must be exact. With no room for particles the coins are
    // paid without any event.
    for (const Case& c : {Case{100, 500, 100}, Case{7, 100, 7}, Case{0, 30, 0}, Case{40000, 40000, cap},
                          Case{40000, INT_MAX, cap}}) {
        // The last case pays INT_MAX, so coins left from an earlier case would take the sum past
        // the range of an int.
        Quillo::UIManager::COINS = 0;
        coinEvents = 0;
        system->maxParticles = c.maxParticles;
        control->PlayControlledParticles(kCentre, icon, c.requested);
        Frames(2);
        EXPECT_EQ(system->particleCount(), c.flown) << "a huge reward does not mean a huge burst";
        int shares = 0;
        for (int slot = 0; slot < control->flightParticles(); ++slot) shares += control->CoinsOfSlot(slot);
        if (c.flown > 0) {
            EXPECT_EQ(shares, c.requested) << "the shares add up, " << c.requested;
        }
        ASSERT_TRUE(RunFlight());
        EXPECT_EQ(Quillo::UIManager::COINS, c.requested) << c.requested;
        EXPECT_EQ(coinEvents, c.flown) << "one event per particle that flew";
    }
}

TEST_F(ParticleControlTest, ExtraParticlesOfTheTemplateAreNotCoins) {
    system->rateOverTime = 200.f;  // a template emitting on its own
    // RunFlight also waits for IsPlaying to turn false, so a looping template must not keep the
    // flight going for ever.
    system->looping = true;
    control->PlayControlledParticles(kCentre, icon, 50);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 50);
    EXPECT_EQ(coinEvents, 50);
}

TEST_F(ParticleControlTest, ANewFlightSettlesTheOneStillRunning) {
    control->PlayControlledParticles(kCentre, icon, 300);
    // The first coins are in the air but none has arrived, so the 300 checked below are all paid
    // by the next call.
    Frames(90);
    control->PlayControlledParticles(kCentre, icon, 70);
    EXPECT_EQ(Quillo::UIManager::COINS, 300) << "the first flight's coins all paid";
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 370);
}

TEST_F(ParticleControlTest, TargetMovingOrGoneMidFlight) {
    control->PlayControlledParticles(kCentre, icon, 20);
    // Between leaving at about frame 61 and arriving at 121, so the icon vanishes with coins on
    // their way to it.
    Frames(80);
    engine::DestroyImmediate(icon->gameObject());
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Quillo::UIManager::COINS, 20);
}

TEST_F(ParticleControlTest, LogLineKeepsItsDoubleSemicolon) {
    engine::LogCapture log;
    control->PlayControlledParticles(kCentre, icon, 500);
    // The burst's frame and the 60 of the hold: by then the flight has started and the line has
    // been written.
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
    // A minute of sound outlasts the flight, so a source found silent later was stopped, not
    // played out.
    releaseSource->clip = engine::AudioClip::CreateVirtual("CoinBag", 60.f);
    auto* coinSource = control->gameObject()->AddComponent<engine::AudioSource>();
    coinSource->playOnAwake = false;
    coinSource->clip = engine::AudioClip::CreateVirtual("Coin", 60.f);
    control->releaseCoinsSound = releaseSource;
    control->coinSound = coinSource;
    control->PlayControlledParticles(kCentre, icon, 40);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(releaseSource->isPlaying());
    EXPECT_FALSE(control->fountainSoundPlayed);
    while (Quillo::UIManager::COINS < 5 + 1) Frames(1);
    // The first flight left 5 coins, so a balance of 6 or more means this flight's first credit
    // has come in.
    EXPECT_TRUE(coinSource->isPlaying());
    EXPECT_TRUE(control->fountainSoundPlayed);
    // Once per flight: stopped here, the rest of the shower does not start it again.
    coinSource->Stop();
    ASSERT_TRUE(RunFlight());
    EXPECT_FALSE(coinSource->isPlaying());
    EXPECT_EQ(Quillo::UIManager::COINS, 45);
}

}  // namespace
