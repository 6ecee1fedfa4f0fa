// Saws, spikes and the spinner: patrol legs between the two ends (zero-length legs included),
// the blade spin, the spike cones' rise and fall, and runners dying on contact or at the squad centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "level/CircularSaw.h"
#include "level/DangerFactory.h"
#include "level/Rotate.h"
#include "level/SpikeRise.h"
#include "level/Spike_Move.h"
#include "platform/core/Time.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/Tween.h"
#include "squad/SquadScene.h"

namespace {

// 1/64 s frames add up exactly, so a leg ends on a known frame.
constexpr float kObstacleDt = 1.f / 64.f;

struct PatrolCase {
    const char* label;
    float minX, maxX, duration;
    glm::vec3 placed;
};

}  // namespace

class ObstacleTest : public squadtest::SquadTest {
  protected:
    void Step(int n) { Frames(n, kObstacleDt); }
};

TEST_F(ObstacleTest, PatrolJumpsToTheFirstEndThenAlternatesEndsOneLegPerDuration) {
    const PatrolCase cases[] = {
        {"across the road", -3.f, 3.f, 0.5f, {7.f, 0.4f, 12.f}},
        {"second end left of the first", 2.f, -2.f, 1.f, {0.f, 0.f, -5.f}},
        {"zero-length leg", 1.5f, 1.5f, 0.5f, {-4.f, 0.2f, 3.f}},
    };
    for (const PatrolCase& c : cases) {
        SCOPED_TRACE(c.label);
        engine::Engine::ResetForTests();
        for (int kind = 0; kind < 2; ++kind) {
            auto* go = engine::GameObject::Create(kind == 0 ? "Saw" : "Spikes");
            go->transform()->SetPosition(c.placed);
            ObstaclePatrol* p = kind == 0 ? static_cast<ObstaclePatrol*>(go->AddComponent<CircularSaw>())
                                          : static_cast<ObstaclePatrol*>(go->AddComponent<Spike_Move>());
            p->minMaxX = {c.minX, c.maxX};
            p->patrolDuration = c.duration;
            const int leg = static_cast<int>(std::lround(c.duration / kObstacleDt));

            Step(1);  // starts: at the first end, y and z kept
            EXPECT_EQ(go->transform()->position(), glm::vec3(c.minX, c.placed.y, c.placed.z));
            EXPECT_EQ(p->targetPosition, glm::vec3(c.maxX, c.placed.y, c.placed.z));
            Step(leg / 2);
            EXPECT_NEAR(go->transform()->position().x, (c.minX + c.maxX) * 0.5f, 1e-4f);
            Step(leg - leg / 2);
            EXPECT_EQ(go->transform()->position(), glm::vec3(c.maxX, c.placed.y, c.placed.z));
            // The next leg heads back, and the ends keep alternating.
            EXPECT_EQ(p->targetPosition.x, c.minX == c.maxX ? c.maxX : c.minX);
            Step(leg);
            EXPECT_EQ(go->transform()->position(), glm::vec3(c.minX, c.placed.y, c.placed.z));
            Step(leg);
            EXPECT_EQ(go->transform()->position(), glm::vec3(c.maxX, c.placed.y, c.placed.z));
            // A standing patrol still starts leg after leg rather than ending.
            EXPECT_TRUE(engine::Tween::IsTweening(go->transform()));
            engine::DestroyImmediate(go);
        }
    }
}

TEST_F(ObstacleTest, ZeroDurationLegsFlipEndsEveryFrameWithoutHanging) {
    auto* go = engine::GameObject::Create("Spikes");
    auto* p = go->AddComponent<Spike_Move>();
    p->minMaxX = {-1.f, 1.f};
    p->patrolDuration = 0.f;
    Step(1);
    float expected = 1.f;
    for (int i = 0; i < 6; ++i, expected = -expected) {
        Step(1);
        EXPECT_EQ(go->transform()->position().x, expected) << i;
    }
}

TEST_F(ObstacleTest, TheBladeSpinsAboutTheRoadAxisWhileTheBodyPatrolsUpright) {
    SawBuildSettings s;
    s.minX = -2.f;
    s.maxX = 2.f;
    s.rotationSpeed = 90.f;
    engine::GameObject* track = DangerFactory::BuildSaw(s);
    auto* saw = track->GetComponentInChildren<CircularSaw>();
    ASSERT_NE(saw, nullptr);
    engine::Transform* blade = saw->renderer->transform();
    Step(33);  // 32 frames of spin after the start: half a second at 90 degrees a second
    const glm::quat want = glm::angleAxis(glm::radians(90.f * 33 * kObstacleDt), glm::vec3(0.f, 0.f, 1.f));
    EXPECT_NEAR(std::fabs(glm::dot(blade->rotation(), want)), 1.f, 1e-4f);
    EXPECT_NEAR(std::fabs(glm::dot(saw->transform()->rotation(), glm::quat(1.f, 0.f, 0.f, 0.f))), 1.f, 1e-6f);
    EXPECT_GT(saw->transform()->position().x, -2.f);  // and it has moved along its patrol
    // The blade turns about its own centre: it stays where the body carries it.
    EXPECT_NEAR(blade->position().x, saw->transform()->position().x, 1e-4f);
}

TEST_F(ObstacleTest, TheBladeMeshHasItsTeethWithinAUnitDiscAndOutwardRims) {
    struct TeethCase {
        int asked, built;
    };
    // Too few or too many teeth (a mistyped setting) are clamped, never an empty or huge mesh.
    const TeethCase cases[] = {{16, 16}, {3, 3}, {0, 3}, {-5, 3}, {1000, DangerFactory::kMaxTeeth}};
    for (const TeethCase& c : cases) {
        SCOPED_TRACE(c.asked);
        auto mesh = DangerFactory::SawBladeMesh(c.asked);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh.get(), DangerFactory::SawBladeMesh(c.built).get());  // one shared mesh per count
        const engine::Bounds& b = mesh->bounds();
        EXPECT_NEAR(b.min.z, -0.5f, 1e-5f);
        EXPECT_NEAR(b.max.z, 0.5f, 1e-5f);
        EXPECT_LE(std::max(-b.min.x, b.max.x), 0.5f + 1e-5f);
        EXPECT_LE(std::max(-b.min.y, b.max.y), 0.5f + 1e-5f);
        // Tooth tips are the points on the 0.5 rim: one per tooth, each at its own angle.
        std::set<long> tips;
        for (const engine::Vertex& v : mesh->vertices()) {
            const float r = glm::length(glm::vec2(v.position));
            EXPECT_LE(r, 0.5f + 1e-5f);
            if (std::fabs(r - 0.5f) < 1e-4f)
                tips.insert(std::lround(std::atan2(v.position.y, v.position.x) * 1e4f));
        }
        EXPECT_EQ(static_cast<int>(tips.size()), c.built);
        // Every normal is unit length and leans away from the blade's middle.
        for (const engine::Vertex& v : mesh->vertices()) {
            EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
            EXPECT_GE(glm::dot(v.normal, v.position), -1e-5f);
        }
    }
}

TEST_F(ObstacleTest, TheBladeShowsItsTurnWithSlotsThatSpinWithIt) {
    SawBuildSettings s;
    engine::GameObject* track = DangerFactory::BuildSaw(s);
    auto* saw = track->GetComponentInChildren<CircularSaw>();
    ASSERT_NE(saw, nullptr);
    // The hub and its slots are one part of the spinning blade.
    engine::MeshRenderer* hub = nullptr;
    for (engine::Transform* t : saw->renderer->transform()->children())
        if (t->gameObject()->name == "Hub") hub = t->gameObject()->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->mesh.get(), DangerFactory::SawHubMesh().get());
    // Not round: out past the hub there is geometry at three angles a third of a turn apart and
    // none halfway between them, so a turn shows.
    int near[3] = {0, 0, 0}, between = 0;
    for (const engine::Vertex& v : hub->mesh->vertices()) {
        const glm::vec2 p(v.position);
        if (glm::length(p) < 0.15f) continue;
        EXPECT_LE(glm::length(p), 0.5f);  // inside the blade
        const float deg = std::fmod(glm::degrees(std::atan2(p.y, p.x)) + 360.f, 360.f);
        for (int k = 0; k < 3; ++k) {
            const float off = std::fabs(std::remainder(deg - 120.f * float(k), 360.f));
            if (off < 15.f) ++near[k];
            if (std::fabs(off - 60.f) < 15.f) ++between;
        }
    }
    for (int k = 0; k < 3; ++k) EXPECT_GT(near[k], 0) << k;
    EXPECT_EQ(between, 0);
}

TEST_F(ObstacleTest, RotateSpinsAtAHundredDegreesASecondWhateverTheSceneStored) {
    auto* go = engine::GameObject::Create("Spinner");
    go->transform()->SetEulerAngles({20.f, 0.f, 0.f});
    auto* r = go->AddComponent<Rotate>();
    r->angle = {0.f, 500.f, 45.f};  // replaced when it starts
    Step(1);
    Step(64);
    // Euler angles compose as the transform composes them; compare through its own setter.
    auto* ref = engine::GameObject::Create("Ref");
    ref->transform()->SetEulerAngles({20.f, 100.f * 65 * kObstacleDt, 0.f});
    EXPECT_NEAR(std::fabs(glm::dot(go->transform()->rotation(), ref->transform()->rotation())), 1.f, 1e-4f);
}

TEST_F(ObstacleTest, ARunnerTouchedByASawDiesAndOneOutOfItsReachLives) {
    BuildSquad(1);
    Runner* near = RunnerAt(0);
    auto* farGo = engine::Instantiate(runnerTemplate.get(), {0.f, 0.f, 6.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
    Runner* far = farGo->GetComponent<Runner>();
    int deaths = 0;
    Runner::OnRunnerDied.Connect([&](Runner*) { ++deaths; });
    SawBuildSettings s;
    s.obstacleLayer = squadtest::kObstacleLayer;
    s.minX = -4.f;
    s.maxX = 4.f;
    s.patrolDuration = 1.f;
    engine::GameObject* track = DangerFactory::BuildSaw(s);
    track->transform()->SetPosition(near->transform()->position() * glm::vec3(0.f, 1.f, 1.f));
    Step(70);  // one leg sweeps the width of the road
    EXPECT_TRUE(near->IsDead());
    EXPECT_FALSE(far->IsDead());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Count(), 0);
}

TEST_F(ObstacleTest, SpikesAtTheSquadCentreKillTheNamedRunnerThroughTheCentreCheck) {
    BuildSquad(3, 10.f, 0.6f);
    controller->moveSpeed = 0.f;
    Runner* named = RunnerAt(0);
    SpikeBuildSettings s;
    s.obstacleLayer = squadtest::kObstacleLayer;
    s.width = 0.1f;
    s.depth = 0.1f;
    s.spikes = 1;
    DangerFactory::BuildSpikes(s);  // at the squad centre, out of every runner's own reach
    Step(2);
    for (int i = 0; i < Count(); ++i) EXPECT_FALSE(RunnerAt(i)->IsDead());
    Play();
    Step(1);
    EXPECT_TRUE(named->IsDead());
    EXPECT_EQ(Count(), 2);
}

TEST_F(ObstacleTest, PatrollingSpikesAreBuiltOnTheObstacleLayerWithTheirPatrol) {
    SpikeBuildSettings s;
    s.obstacleLayer = squadtest::kObstacleLayer;
    s.patrol = true;
    s.minX = -2.f;
    s.maxX = 1.f;
    s.patrolDuration = 0.5f;
    engine::GameObject* spikes = DangerFactory::BuildSpikes(s);
    auto* mover = spikes->GetComponent<Spike_Move>();
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->minMaxX, glm::vec2(-2.f, 1.f));
    EXPECT_TRUE(
        engine::Physics::CheckSphere({0.f, 0.f, 0.f}, 0.1f, engine::LayerBit(squadtest::kObstacleLayer)));
    s.patrol = false;
    EXPECT_EQ(DangerFactory::BuildSpikes(s)->GetComponent<Spike_Move>(), nullptr);
}

TEST_F(ObstacleTest, SpikeConesHoldUpSinkHoldDownAndRiseWithinACycle) {
    struct ShareCase {
        float phase, low, share;
    };
    const ShareCase cases[] = {
        {0.f, 0.3f, 1.f},           {0.4f, 0.3f, 1.f},    // held up
        {0.525f, 0.3f, 0.65f},                            // half way down
        {0.6f, 0.3f, 0.3f},         {0.8f, 0.3f, 0.3f},   // held down, still showing
        {0.925f, 0.3f, 0.65f},                            // half way up
        {1.f, 0.3f, 1.f},           {-0.3f, 0.3f, 0.3f},  // phases wrap either way
        {0.7f, -1.f, 0.f},          {0.7f, 2.f, 1.f},     // a share outside 0..1 is held to it
        {std::nanf(""), 0.3f, 1.f},                       // a broken phase shows the row up
    };
    for (const ShareCase& c : cases)
        EXPECT_NEAR(SpikeRise::RaisedShare(c.phase, c.low), c.share, 1e-5f) << c.phase << " " << c.low;
}

TEST_F(ObstacleTest, BuiltSpikesRiseAndFallInARippleWhileTheirColliderStaysWhole) {
    SpikeBuildSettings s;
    s.obstacleLayer = squadtest::kObstacleLayer;
    s.spikes = 4;
    s.riseCycle = 1.f;
    s.riseStagger = 0.125f;
    s.patrol = true;  // patrolling and rising at once
    s.minX = -2.f;
    s.maxX = 2.f;
    engine::GameObject* spikes = DangerFactory::BuildSpikes(s);
    auto* rise = spikes->GetComponent<SpikeRise>();
    ASSERT_NE(rise, nullptr);
    ASSERT_EQ(rise->cones.size(), 4u);
    const glm::vec3 colliderSize = spikes->GetComponent<engine::BoxCollider>()->size();
    auto coneY = [&](int i) { return rise->cones[static_cast<size_t>(i)]->transform()->localPosition().y; };
    const float up = s.plateHeight, down = s.plateHeight - (1.f - s.lowShare) * s.spikeHeight;

    Step(1);
    EXPECT_NEAR(coneY(0), up, 1e-5f);  // the row's leader starts fully up
    float lowest = up, highest = down;
    bool rippled = false;
    for (int f = 0; f < 64; ++f) {  // one whole cycle
        Step(1);
        for (int i = 0; i < 4; ++i) {
            lowest = std::min(lowest, coneY(i));
            highest = std::max(highest, coneY(i));
        }
        rippled |= coneY(0) < coneY(3) - 0.05f;  // the first cone leads the row down
        EXPECT_EQ(spikes->GetComponent<engine::BoxCollider>()->size(), colliderSize);
        EXPECT_TRUE(engine::Physics::CheckSphere(spikes->transform()->position(), 0.1f,
                                                 engine::LayerBit(squadtest::kObstacleLayer)));
    }
    EXPECT_NEAR(lowest, down, 1e-4f);
    EXPECT_NEAR(highest, up, 1e-4f);
    EXPECT_GT(lowest + s.spikeHeight, 0.f);  // the tips never sink below the road
    EXPECT_TRUE(rippled);
    EXPECT_NE(spikes->transform()->position().x, -2.f);  // and the row went on patrolling
}
