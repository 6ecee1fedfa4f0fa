// Enemy groups: spiral placement, the pick of an unpicked runner, the charge, the kill within a
// second and the enemy's own death; dropped targets; the squad's slow-down edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>
#include <vector>

#include "level/DangerFactory.h"
#include "level/Enemy.h"
#include "level/GroupSpawner.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "squad/SquadScene.h"

namespace {

// Drives enemies frame by frame against lone runners or a whole squad, then checks positions,
// states and the counts kept by event handlers. The fixture turns its settings into an enemy
// template; tests spawn from it singly or through a group whose spawner fills it in the first
// stepped frame. From there control runs through the frames: an enemy picks a runner, charges,
// attacks, and both die when its timer reaches a second. The frame counts depend on the step
// below: 1/64 is exact in binary floating point, so 64 ticks add up to exactly 1 with no rounding
// drift.
constexpr float kEnemyDt = 1.f / 64.f;
const glm::vec4 kEnemyRed{0.9f, 0.1f, 0.1f, 1.f};

// One spiral layout to check: the factors scale the 137.5 degree turn and the square-root radius,
// while the position and yaw move the whole group, so a spawner that ignored its own frame would
// fail.
struct SpiralCase {
    int amount;
    float angleFactor;
    float radiusFactor;
    glm::vec3 at;
    float yawDegrees;
};

}  // namespace

class EnemyTest : public squadtest::SquadTest {
  protected:
    // The builder captures this and reads detection_ and speed_ when it runs, not when it is
    // stored here. A test that changes them must do so before its enemies are made.
    void SetUp() override {
        SquadTest::SetUp();
        enemyMaterial = std::make_shared<engine::Material>("lit", "Enemy");
        enemyMaterial->SetColor(kEnemyRed);
        enemyTemplate = std::make_unique<engine::Template>("TestEnemy", [this] {
            EnemyBuildSettings s;
            s.enemyLayer = squadtest::kEnemyLayer;
            s.runnersLayerMask = engine::LayerBit(squadtest::kRunnerLayer);
            s.detectionDistance = detection_;
            s.moveSpeed = speed_;
            s.material = enemyMaterial;
            return DangerFactory::BuildEnemy(s);
        });
    }
    // The handlers capture locals of a test body by reference. These events are static, so a
    // handler left connected would write to dead stack variables when a later test raises the
    // event.
    void TearDown() override {
        Enemy::OnEnemyDied.Clear();
        Enemy::OnClash.Clear();
        Enemy::OnPairLost.Clear();
        SquadTest::TearDown();
    }
    // All stepping goes through here, so n frames are always n/64 s. Mixing in another frame time
    // would break the tick counts in the tests below.
    void Step(int n) { Frames(n, kEnemyDt); }

    // glm takes w first, so (1, 0, 0, 0) is the identity rotation. The enemy has no parent, hence
    // no group or spawner takes part.
    Enemy* SpawnEnemy(glm::vec3 at) {
        return engine::Instantiate(enemyTemplate.get(), at, glm::quat(1.f, 0.f, 0.f, 0.f))
            ->GetComponent<Enemy>();
    }
    Runner* LoneRunner(glm::vec3 at) {
        return engine::Instantiate(runnerTemplate.get(), at, glm::quat(1.f, 0.f, 0.f, 0.f))
            ->GetComponent<Runner>();
    }

    // Defaults a test may override before spawning. At speed 4 an enemy covers 4/64 = 0.0625 units
    // a frame; a speed of 0 pins it in place so that only the timer acts.
    float detection_ = 3.f;
    float speed_ = 4.f;
    std::shared_ptr<engine::Material> enemyMaterial;
    std::unique_ptr<engine::Template> enemyTemplate;
};

TEST_F(EnemyTest, GroupSpawnerPlacesCopiesOnTheFermatSpiralInItsOwnFrame) {
    const SpiralCase cases[] = {
        {5, 1.f, 0.324f, {0.f, 0.f, 0.f}, 0.f},
        {12, 0.5f, 0.6f, {2.f, 0.f, 30.f}, 0.f},
        {4, 1.f, 0.324f, {-1.f, 0.f, 10.f}, 90.f},
    };
    for (const SpiralCase& c : cases) {
        SCOPED_TRACE(c.amount);
        // Each case starts on a reset engine, so groups from the previous case cannot add to the
        // counts. The template belongs to the fixture and is reused.
        engine::Engine::ResetForTests();
        EnemyGroupBuildSettings s;
        s.amount = c.amount;
        s.angleFactor = c.angleFactor;
        s.radiusFactor = c.radiusFactor;
        engine::GameObject* group = DangerFactory::BuildEnemyGroup(s, enemyTemplate.get());
        // The group is moved and turned before its first frame, and the expected slots go through
        // the same transform, so both offset and yaw are covered.
        group->transform()->SetPosition(c.at);
        group->transform()->SetEulerAngles({0.f, c.yawDegrees, 0.f});
        detection_ = 0.01f;  // nobody to find: they stay in place
        Step(1);
        ASSERT_EQ(group->transform()->childCount(), c.amount);
        for (int i = 0; i < c.amount; ++i) {
            // Slots count from 1, so no copy sits at the centre. In the first case i = 0 gives
            // 137.5 degrees at radius 0.324, about (-0.239, 0, 0.219); i = 3 gives 550 degrees,
            // the same as 190, at radius 2 × 0.324 = 0.648.
            const float n = float(i + 1);
            const float theta = c.angleFactor * 137.5f * 0.017453292f * n;
            const float r = std::sqrt(n) * c.radiusFactor;
            const glm::vec3 want =
                group->transform()->TransformPoint({r * std::cos(theta), 0.f, r * std::sin(theta)});
            const glm::vec3 got = group->transform()->GetChild(i)->position();
            EXPECT_NEAR(glm::distance(got, want), 0.f, 1e-4f) << i;
        }
        if (c.yawDegrees == 0.f) {
            const glm::vec3 first = group->transform()->GetChild(0)->position() - c.at;
            EXPECT_NEAR(glm::length(first), c.radiusFactor, 1e-4f);  // slot 1 at one radius factor
        }
    }
}

TEST_F(EnemyTest, AGroupKeepsItsCountWithRoomForEveryFigure) {
    // A figure is a little over 0.4 wide with its arms; the spiral must never stack two.
    constexpr float kFigureRoom = 0.45f;
    for (int amount : {2, 10, 60, 300}) {
        SCOPED_TRACE(amount);
        engine::Engine::ResetForTests();
        EnemyGroupBuildSettings s;
        s.amount = amount;
        engine::GameObject* group = DangerFactory::BuildEnemyGroup(s, enemyTemplate.get());
        group->transform()->SetPosition({1.f, 0.f, 20.f});
        detection_ = 0.01f;
        Step(1);
        ASSERT_EQ(group->transform()->childCount(), amount);
        // The start value only has to exceed any real distance. The smallest amount is 2, so at
        // least one pair replaces it.
        float closest = 1e30f;
        for (int i = 0; i < amount; ++i) {
            engine::Transform* a = group->transform()->GetChild(i);
            // Starting at i + 1 compares each pair once: 300 figures make 300 × 299 / 2 = 44850
            // distances.
            for (int j = i + 1; j < amount; ++j)
                closest = std::min(closest,
                                   glm::distance(a->position(), group->transform()->GetChild(j)->position()));
        }
        EXPECT_GE(closest, kFigureRoom);
    }
}

TEST_F(EnemyTest, AnEmptyGroupRemovesItsSpawnerInItsFirstFrame) {
    EnemyGroupBuildSettings s;
    s.amount = 0;
    // Held in a Ref because the object is destroyed during the step: the Ref then reads as null,
    // where a raw pointer would dangle.
    engine::Ref<engine::GameObject> group = DangerFactory::BuildEnemyGroup(s, enemyTemplate.get());
    Step(1);
    EXPECT_TRUE(group.IsNull());
    // A negative amount is an empty group too.
    s.amount = -3;
    group = DangerFactory::BuildEnemyGroup(s, enemyTemplate.get());
    Step(1);
    EXPECT_TRUE(group.IsNull());
}

TEST_F(EnemyTest, TheGroupGoesOnceEveryEnemyHasChargedOff) {
    EnemyGroupBuildSettings s;
    s.amount = 2;
    engine::Ref<engine::GameObject> group = DangerFactory::BuildEnemyGroup(s, enemyTemplate.get());
    group->transform()->SetPosition({0.f, 0.f, 2.f});
    // A picked runner is closed to other enemies, so a single runner draws off just one of the two
    // and the group must stay for the other.
    LoneRunner({0.f, 0.f, 0.f});
    Step(1);
    ASSERT_FALSE(group.IsNull());
    EXPECT_EQ(group->transform()->childCount(), 1);  // one picked the runner and left the group
    // A second runner frees the last enemy. Two frames leave room for the pick and for the spawner
    // to find itself without children.
    LoneRunner({0.f, 0.f, 1.f});
    Step(2);
    EXPECT_TRUE(group.IsNull());
}

TEST_F(EnemyTest, PicksTheFirstUnpickedRunnerInQueryOrderAndStartsItsCharge) {
    // a is nearest at 2 units but already picked. b and c are both about 2.06 units away, so
    // distance cannot decide between them and the order of the query must.
    Runner* a = LoneRunner({0.f, 0.f, 1.f});
    Runner* b = LoneRunner({0.5f, 0.f, 1.f});
    Runner* c = LoneRunner({-0.5f, 0.f, 1.f});
    a->SetAsTarget();
    auto* group = engine::GameObject::Create("Group");
    group->transform()->SetPosition({0.f, 0.f, 3.f});
    Enemy* e = engine::Instantiate(enemyTemplate.get(), {0.f, 0.f, 3.f}, glm::quat(1.f, 0.f, 0.f, 0.f),
                                   group->transform())
                   ->GetComponent<Enemy>();
    Step(1);
    EXPECT_EQ(e->targetRunner.Get(), b);
    EXPECT_TRUE(b->IsTargeted());
    EXPECT_FALSE(c->IsTargeted());
    EXPECT_EQ(e->state, Enemy::State::Running);
    EXPECT_EQ(e->animator->GetInteger("State"), 1);
    EXPECT_EQ(e->transform()->parent(), nullptr);
    EXPECT_EQ(e->transform()->position(), glm::vec3(0.f, 0.f, 3.f));  // detached where it stood
}

TEST_F(EnemyTest, NoUnpickedRunnerInRangeLeavesTheEnemyWaiting) {
    Runner* r = LoneRunner({0.f, 0.f, 0.f});
    r->SetAsTarget();
    // This runner is 8 units from the enemy, against a detection distance of 3, while the one in
    // range is already picked. Either alone would leave the enemy waiting.
    LoneRunner({0.f, 0.f, 10.f});  // out of range
    Enemy* e = SpawnEnemy({0.f, 0.f, 2.f});
    Step(10);
    EXPECT_EQ(e->state, Enemy::State::Idle);
    EXPECT_TRUE(e->targetRunner.IsNull());
    // Waiting must not run the timer, or a runner picked later would get less than its full
    // second.
    EXPECT_EQ(e->attackTimer, 0.f);
}

TEST_F(EnemyTest, TheChargeHeadsForTheRunnerAndStopsWithinOneUnit) {
    speed_ = 8.f;
    Runner* r = LoneRunner({0.f, 0.f, 0.f});
    // The offsets 2.4 and 1.8 make a distance of exactly 3, so the direction is (-0.8, 0, -0.6)
    // and the expected velocity (-6.4, 0, -4.8).
    Enemy* e = SpawnEnemy({2.4f, 0.f, 1.8f});  // 3 units off
    Step(1);
    auto* body = e->gameObject()->GetComponent<engine::Rigidbody>();
    // Taken after the pick frame, which does not move the enemy yet; the next step sets the
    // velocity along this direction.
    const glm::vec3 u = glm::normalize(r->transform()->position() - e->transform()->position());
    Step(1);
    EXPECT_NEAR(glm::distance(body->velocity, u * 8.f), 0.f, 1e-3f);
    EXPECT_NEAR(glm::distance(e->transform()->forward(), u), 0.f, 1e-3f);
    // At 8 / 64 = 0.125 units a frame, the 2 units to cover take about 16 frames. The cap of 40
    // makes a charge that never arrives fail instead of hanging.
    for (int i = 0; i < 40 && e->state == Enemy::State::Running; ++i) Step(1);
    EXPECT_EQ(e->state, Enemy::State::Attacking);
    EXPECT_EQ(body->velocity, glm::vec3(0.f));
    EXPECT_LT(glm::distance(e->transform()->position(), r->transform()->position()), 1.2f);
}

TEST_F(EnemyTest, AnEnemyStillShortOfItsRunnerKillsItFromWhereItIsAfterOneSecond) {
    // With no speed the enemy stays 2.5 units off and never enters Attacking, so the kill can come
    // only from the timer.
    speed_ = 0.f;
    Runner* r = LoneRunner({0.f, 0.f, 0.f});
    Enemy* e = SpawnEnemy({0.f, 0.f, 2.5f});
    std::vector<glm::vec3> died;
    std::vector<glm::vec4> colours;
    Enemy::OnEnemyDied.Connect([&](glm::vec3 p, glm::vec4 c) {
        died.push_back(p);
        colours.push_back(c);
    });
    Step(63);  // the pick frame and 62 more: 63/64 s on the timer
    EXPECT_FALSE(r->IsDead());
    EXPECT_EQ(e->state, Enemy::State::Running);
    // The 64th tick brings the timer to exactly 1, which already counts as a full second.
    Step(1);
    EXPECT_TRUE(r->IsDead());
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0], glm::vec3(0.f, 0.f, 2.5f));
    EXPECT_EQ(colours[0], kEnemyRed);
    // The death is announced in the kill frame; the object is gone by the end of the next.
    Step(1);
    EXPECT_EQ(engine::FindObjectOfType<Enemy>(), nullptr);
}

TEST_F(EnemyTest, AFightIsAnnouncedAtContactAndAtTheLossBetweenThePairInBothColours) {
    Runner* r = LoneRunner({0.f, 0.f, 0.f});
    Enemy* e = SpawnEnemy({0.f, 0.f, 2.f});
    struct Seen {
        glm::vec3 at;
        glm::vec4 enemy, runner;
    };
    std::vector<Seen> clashes, losses;
    Enemy::OnClash.Connect([&](glm::vec3 p, glm::vec4 a, glm::vec4 b) { clashes.push_back({p, a, b}); });
    Enemy::OnPairLost.Connect([&](glm::vec3 p, glm::vec4 a, glm::vec4 b) { losses.push_back({p, a, b}); });
    std::vector<glm::vec4> deathColours;
    Enemy::OnEnemyDied.Connect([&](glm::vec3, glm::vec4 c) { deathColours.push_back(c); });
    for (int i = 0; i < 40 && e->state != Enemy::State::Attacking; ++i) Step(1);
    ASSERT_EQ(e->state, Enemy::State::Attacking);
    ASSERT_EQ(clashes.size(), 1u);
    // The midpoint can be taken after the step because the enemy halts on contact, so the pair
    // still stands where the clash was announced.
    const glm::vec3 between = (e->transform()->position() + r->transform()->position()) * 0.5f;
    EXPECT_NEAR(glm::distance(clashes[0].at, between + glm::vec3(0.f, Enemy::kClashHeight, 0.f)), 0.f, 1e-4f);
    EXPECT_EQ(clashes[0].enemy, kEnemyRed);
    EXPECT_EQ(clashes[0].runner, r->GetColor());
    EXPECT_TRUE(losses.empty());
    // While it lasts the enemy leans in and flashes, yet still reports its own colour.
    Step(20);
    engine::MeshRenderer* figure = e->renderer.Get();
    ASSERT_NE(figure, nullptr);
    EXPECT_GT(glm::angle(figure->transform()->localRotation()), 0.05f);
    EXPECT_EQ(e->color(), kEnemyRed);
    for (int i = 0; i < 80 && !r->IsDead(); ++i) Step(1);
    ASSERT_TRUE(r->IsDead());
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(clashes.size(), 1u);  // one contact, however long the fight
    EXPECT_EQ(losses[0].enemy, kEnemyRed);
    ASSERT_EQ(deathColours.size(), 1u);
    EXPECT_EQ(deathColours[0], kEnemyRed);  // the splash is red, not the flash's white
}

TEST_F(EnemyTest, AFightCutShortLeavesTheEnemyUprightInItsOwnColour) {
    Runner* first = LoneRunner({0.f, 0.f, 0.f});
    // About 4.04 units from the enemy, beyond its detection distance, so it is no substitute
    // target once the first runner is gone.
    LoneRunner({4.f, 0.f, 0.f});
    Enemy* e = SpawnEnemy({0.f, 0.f, 0.6f});
    for (int i = 0; i < 10 && e->state != Enemy::State::Attacking; ++i) Step(1);
    ASSERT_EQ(e->state, Enemy::State::Attacking);
    // Ten attacking frames add 20 ticks to the few already counted, well short of 64, so the fight
    // is still on when the runner explodes.
    Step(10);
    engine::MeshRenderer* figure = e->renderer.Get();
    ASSERT_NE(figure, nullptr);
    ASSERT_GT(glm::angle(figure->transform()->localRotation()), 0.01f);
    first->Explode();  // something else got there first
    Step(1);
    EXPECT_NE(e->state, Enemy::State::Attacking);
    EXPECT_NEAR(glm::angle(figure->transform()->localRotation()), 0.f, 1e-4f);
    EXPECT_EQ(figure->sharedMaterial->GetColor(engine::Material::kBaseColor), kEnemyRed);
    EXPECT_EQ(e->color(), kEnemyRed);
}

TEST_F(EnemyTest, AnEnemyAtItsRunnerKillsSoonerBecauseItsTimerRunsTwice) {
    Runner* r = LoneRunner({0.f, 0.f, 0.f});
    Enemy* e = SpawnEnemy({0.f, 0.f, 0.5f});  // already within attacking distance
    Step(1);                                  // picks: one tick
    Step(1);                                  // charges, reaches: two more ticks
    EXPECT_EQ(e->state, Enemy::State::Attacking);
    // 3 + 2 × 30 = 63 ticks, one short of the second.
    Step(30);
    EXPECT_FALSE(r->IsDead());
    Step(2);  // 1 + 2 + 2 × 31 ticks = 65/64 s: well before a second of game time
    EXPECT_TRUE(r->IsDead());
}

TEST_F(EnemyTest, FiveEnemiesAgainstThreeRunnersCostExactlyThreeRunnersAndLoseTheLevel) {
    BuildSquad(3);
    int gameOvers = 0;
    Quillo::UIManager::setGameoverDelegate.Connect([&] { ++gameOvers; });
    int runnerDeaths = 0, enemyDeaths = 0;
    Runner::OnRunnerDied.Connect([&](Runner*) { ++runnerDeaths; });
    Enemy::OnEnemyDied.Connect([&](glm::vec3, glm::vec4) { ++enemyDeaths; });
    EnemyGroupBuildSettings s;
    s.amount = 5;
    engine::GameObject* group = DangerFactory::BuildEnemyGroup(s, enemyTemplate.get());
    group->transform()->SetPosition({0.f, 0.f, 2.f});
    // 90 frames are about 1.4 s, more than the one second a pick can last, so all three kills fall
    // inside. The two enemies without a runner of their own must still be idle.
    Step(90);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(runnerDeaths, 3);
    EXPECT_EQ(enemyDeaths, 3);
    EXPECT_EQ(gameOvers, 1);
    const auto left = engine::FindObjectsOfType<Enemy>();
    ASSERT_EQ(left.size(), 2u);
    for (Enemy* e : left) EXPECT_EQ(e->state, Enemy::State::Idle);
}

TEST_F(EnemyTest, ATargetKilledByAnObstacleIsDroppedAndAnotherRunnerPicked) {
    speed_ = 0.f;
    Runner* first = LoneRunner({0.f, 0.f, 0.f});
    // About 2.09 units from the enemy, so it is in range as the next pick.
    Runner* second = LoneRunner({0.6f, 0.f, 0.f});
    Enemy* e = SpawnEnemy({0.f, 0.f, 2.f});
    int enemyDeaths = 0;
    Enemy::OnEnemyDied.Connect([&](glm::vec3, glm::vec4) { ++enemyDeaths; });
    // Puts 40 ticks on the timer. If they carried over to the second runner, it would die some 24
    // frames after the switch.
    Step(40);
    ASSERT_EQ(e->targetRunner.Get(), first);
    first->Explode();  // a saw got there first
    Step(1);
    EXPECT_EQ(e->targetRunner.Get(), second);
    EXPECT_EQ(e->state, Enemy::State::Running);
    EXPECT_EQ(enemyDeaths, 0);  // that death was not this enemy's kill
    // A fresh second for the new pick: no instant kill carried over from the old one.
    Step(60);
    EXPECT_FALSE(second->IsDead());
    Step(4);
    EXPECT_TRUE(second->IsDead());
    EXPECT_EQ(enemyDeaths, 1);
}

TEST_F(EnemyTest, ATargetWhoseObjectIsGoneIsDroppedAndAnotherRunnerPicked) {
    speed_ = 0.f;
    Runner* first = LoneRunner({0.f, 0.f, 0.f});
    Runner* second = LoneRunner({0.6f, 0.f, 0.f});
    Enemy* e = SpawnEnemy({0.f, 0.f, 2.f});
    Step(5);
    ASSERT_EQ(e->targetRunner.Get(), first);
    // Removes the object within the call, so the enemy meets an empty reference instead of a
    // runner that reads as dead. After this line first must not be used.
    engine::DestroyImmediate(first->gameObject());
    Step(1);
    EXPECT_EQ(e->targetRunner.Get(), second);
}

TEST_F(EnemyTest, AKillThatLandsOnAnAlreadyDeadRunnerNeitherCountsNorKillsTheEnemy) {
    speed_ = 0.f;
    Runner* r = LoneRunner({0.f, 0.f, 0.f});
    Enemy* e = SpawnEnemy({0.f, 0.f, 0.5f});
    int runnerDeaths = 0, enemyDeaths = 0;
    Runner::OnRunnerDied.Connect([&](Runner*) { ++runnerDeaths; });
    Enemy::OnEnemyDied.Connect([&](glm::vec3, glm::vec4) { ++enemyDeaths; });
    // The timer stands at 3 + 2 × 18 = 39 ticks, so the runner is still alive and the one death
    // counted comes from Explode. The 80 frames after it would be ample for the remaining 25
    // ticks.
    Step(20);
    r->Explode();
    Step(80);
    EXPECT_EQ(runnerDeaths, 1);
    EXPECT_EQ(enemyDeaths, 0);
    EXPECT_EQ(e->state, Enemy::State::Idle);  // and it waits for a runner it can really take
}

TEST_F(EnemyTest, TheKillFrameDoesNotAttackTwice) {
    Runner* r = LoneRunner({0.f, 0.f, 0.f});
    engine::Ref<Enemy> e = SpawnEnemy({0.f, 0.f, 0.5f});
    int runnerDeaths = 0, enemyDeaths = 0;
    Runner::OnRunnerDied.Connect([&](Runner*) { ++runnerDeaths; });
    Enemy::OnEnemyDied.Connect([&](glm::vec3, glm::vec4) { ++enemyDeaths; });
    // Stops on the kill frame itself. An attacking enemy runs its timer twice a frame, so a second
    // pass after the kill would show up as an extra death in the counters.
    for (int i = 0; i < 80 && !r->IsDead(); ++i) Step(1);
    ASSERT_TRUE(r->IsDead());
    // A dead enemy may already be gone from the scene; while it is still there it reads as dead.
    EXPECT_TRUE(!e || e->state == Enemy::State::Dead);
    EXPECT_EQ(runnerDeaths, 1);
    EXPECT_EQ(enemyDeaths, 1);
}

TEST_F(EnemyTest, TheSquadSlowsOnceAsItMeetsAGroupAndSpeedsUpOnceWhenTheLastEnemyIsGone) {
    BuildSquad(8);
    int slow = 0, fast = 0;
    SquadDetection::OnEnemiesDetected.Connect([&] { ++slow; });
    SquadDetection::OnNoEnemiesDetected.Connect([&] { ++fast; });
    EnemyGroupBuildSettings s;
    s.amount = 4;
    engine::GameObject* group = DangerFactory::BuildEnemyGroup(s, enemyTemplate.get());
    group->transform()->SetPosition({0.f, 0.f, 12.f});
    Play();
    Step(1);
    // The group starts out of the squad's reach, so the slow-down seen later is a real change and
    // not the starting state.
    EXPECT_EQ(slow, 0);
    // Stops at the first signal, so the speed below is read just as the squad slows. The cap
    // allows 200 / 64, a little over 3 s, for the approach.
    for (int i = 0; i < 200 && slow == 0; ++i) Step(1);
    EXPECT_EQ(slow, 1);
    EXPECT_LT(controller->currentMoveSpeed, controller->moveSpeed);
    for (int i = 0; i < 300 && fast == 0; ++i) Step(1);
    EXPECT_EQ(slow, 1);
    EXPECT_EQ(fast, 1);
    EXPECT_EQ(engine::FindObjectsOfType<Enemy>().size(), 0u);
    EXPECT_EQ(Count(), 4);  // each enemy cost one runner
    // Another half second or so with no enemies left: a signal raised every frame instead of on
    // the change would push the counts past 1.
    Step(30);
    EXPECT_EQ(slow, 1);
    EXPECT_EQ(fast, 1);
}
