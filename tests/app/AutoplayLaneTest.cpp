// The autoplay bot's lane choice: the better door of the gate ahead, weighed against the enemies
// waiting past each door, and a detour around saws and spikes close ahead.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "app/AutoplayBot.h"
#include "level/DangerFactory.h"
#include "level/LevelElementFactory.h"
#include "platform/core/GameObject.h"
#include "scene/Layers.h"
#include "squad/SquadFormation.h"

namespace {

void LaneGate(float z, Bonus left, Bonus right) {
    GateBuildSettings g;
    g.gateLayer = tumbleguard::layers::kGate;
    g.leftBonus = left;
    g.rightBonus = right;
    LevelElementFactory::BuildGate(g)->transform()->SetPosition({0.f, 0.f, z});
}

void LaneEnemies(int n, glm::vec3 at) {
    EnemyBuildSettings e;
    e.enemyLayer = tumbleguard::layers::kEnemy;
    e.detectionDistance = 2.f;
    for (int i = 0; i < n; ++i)
        DangerFactory::BuildEnemy(e)->transform()->SetPosition(at + glm::vec3(0.f, 0.f, 0.05f * float(i)));
}

}  // namespace

class AutoplayLaneTest : public EngineTest {};

TEST_F(AutoplayLaneTest, TheBetterDoorUnlessTheEnemiesPastItWouldTakeMore) {
    struct Case {
        const char* label;
        int enemiesLeft, enemiesRight;
        float expectedX;
    };
    // 10 runners: "+30" on the left leaves 40, "x2" on the right 20.
    const Case cases[] = {
        {"no enemies: the larger count", 0, 0, -2.5f},
        {"a crowd past the left door eats its lead", 30, 0, 2.5f},
        {"a small crowd past the left door still leaves more", 10, 0, -2.5f},
        {"enemies past both doors weigh the same", 15, 15, -2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine::Engine::ResetForTests();
        LaneGate(20.f, Bonus(BonusType::Add, 30), Bonus(BonusType::Multiply, 2));
        LaneEnemies(c.enemiesLeft, {-3.f, 0.f, 30.f});
        LaneEnemies(c.enemiesRight, {3.f, 0.f, 30.f});
        EXPECT_FLOAT_EQ(tumbleguard::AutoplayBot::ChooseLaneX(0.f, 10, 0.f), c.expectedX);
    }
}

TEST_F(AutoplayLaneTest, SteersAroundASpikeRowAheadToTheNearestFreeLane) {
    SpikeBuildSettings s;
    s.obstacleLayer = tumbleguard::layers::kObstacle;
    s.width = 4.f;
    DangerFactory::BuildSpikes(s)->transform()->SetPosition({-2.5f, 0.f, 8.f});  // covers x -4.5 .. -0.5
    const float x = tumbleguard::AutoplayBot::ChooseLaneX(0.f, 1, -2.5f);
    EXPECT_GT(x, -0.5f);
    EXPECT_LT(x, 0.5f);
    // Out of the way already: the lane is kept.
    EXPECT_FLOAT_EQ(tumbleguard::AutoplayBot::ChooseLaneX(0.f, 1, 3.f), 3.f);
    // Once it is behind the crowd it no longer matters.
    EXPECT_FLOAT_EQ(tumbleguard::AutoplayBot::ChooseLaneX(10.f, 1, -2.5f), -2.5f);
}

TEST_F(AutoplayLaneTest, APatrollingSawIsAvoidedOverItsWholeSweep) {
    SawBuildSettings s;
    s.obstacleLayer = tumbleguard::layers::kObstacle;
    s.minX = 1.f;
    s.maxX = 3.f;
    s.radius = 0.5f;
    DangerFactory::BuildSaw(s)->transform()->SetPosition({0.f, 0.f, 6.f});  // sweeps 0.5 .. 3.5
    const float x = tumbleguard::AutoplayBot::ChooseLaneX(0.f, 1, 3.f);
    EXPECT_TRUE(x < 0.1f || x > 3.9f) << x;
}

// Past the squad's maximum two doors yield the same crowd: the bot keeps to the nearer one
// instead of swerving for runners the squad cannot take.
TEST_F(AutoplayLaneTest, DoorsThatBothFillTheSquadWeighTheSame) {
    auto* squad = engine::GameObject::Create("Squad");
    auto* formation = squad->AddComponent<SquadFormation>();
    LaneGate(20.f, Bonus(BonusType::Add, 30), Bonus(BonusType::Multiply, 3));
    // 10 runners: "+30" on the left leaves 40, "x3" on the right 30.
    EXPECT_FLOAT_EQ(tumbleguard::AutoplayBot::ChooseLaneX(0.f, 10, 2.5f), -2.5f);
    formation->maxRunners = 30;
    EXPECT_FLOAT_EQ(tumbleguard::AutoplayBot::ChooseLaneX(0.f, 10, 2.5f), 2.5f);
    EXPECT_FLOAT_EQ(tumbleguard::AutoplayBot::ChooseLaneX(0.f, 10, -2.5f), -2.5f);
}
