// Detection: gates through the real door arithmetic, the finish line once, centre obstacles,
// edge-triggered enemy events, and nothing at all outside the playing state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SquadScene.h"
#include "feedback/VibrationManager.h"
#include "level/Door.h"
#include "level/FinishLine.h"

using namespace squadtest;

// Runs real squads into gates, finish lines, enemies and obstacles and checks what detection
// reports. The handlers write two records: `added` keeps the gate amounts, `log` the order of all
// four events, so a test can check both how much and in which sequence.
class SquadDetectionTest : public SquadTest {
  protected:
    void SetUp() override {
        SquadTest::SetUp();
        SquadDetection::OnRunnersAdded.Connect([this](int amount) {
            added.push_back(amount);
            log.push_back("added");
        });
        SquadDetection::OnFinishLineCrossed.Connect([this] { log.push_back("finish"); });
        SquadDetection::OnEnemiesDetected.Connect([this] { log.push_back("enemies"); });
        SquadDetection::OnNoEnemiesDetected.Connect([this] { log.push_back("clear"); });
    }

    // A gate across the road `z` ahead: left door at x = leftX, right door at x = rightX.
    Door* Gate(float z, Bonus left, Bonus right, float leftX = -2.5f, float rightX = 2.5f) {
        engine::World::BeginConstruction();
        auto* gate = engine::GameObject::Create("Gate");
        gate->transform()->SetPosition(glm::vec3(0.f, 0.f, z));
        auto* door = gate->AddComponent<Door>();
        door->leftBonus = left;
        door->rightBonus = right;
        // The left panel is made first, so it is doorsColliders[0] and comes back first when a
        // squad touches both doors.
        for (float x : {leftX, rightX}) {
            auto* panel = engine::GameObject::Create("Door", gate->transform());
            panel->SetLayer(kDoorLayer);
            panel->transform()->SetPosition(glm::vec3(x, 0.f, z));
            auto* col = panel->AddComponent<engine::BoxCollider>();
            // At the default positions two panels 5 wide span -5 to 0 and 0 to 5, which covers a
            // road 10 wide without a gap.
            col->SetSize(glm::vec3(5.f, 3.f, 0.2f));
            door->doorsColliders.push_back(col);
        }
        engine::World::EndConstruction();
        return door;
    }

    std::vector<int> added;
    std::vector<std::string> log;
};

// One passage through a gate. `rightSide` chooses both which door carries the bonus and where the
// squad stands; `amount` and `after` are listed separately because a negative amount is reported
// but removes nobody.
struct GateCase {
    const char* name;
    int squad;
    Bonus bonus;
    bool rightSide;
    int amount;  // reported with the event
    int after;   // runners once applied
    int maxRunners = SquadFormation::kDefaultMaxRunners;
};

TEST_F(SquadDetectionTest, GatesAddTheDoorsAmount) {
    // Amounts are differences, not totals: x3 on 12 reports 12 * 3 - 12 = 24, and x0 on 5 reports
    // -5 while all five stay. With a maximum of 22 there is room for 22 - 12 = 10, so the 24 is
    // cut to 10.
    const GateCase cases[] = {
        {"+20 on 12", 12, Bonus(BonusType::Add, 20), false, 20, 32},
        {"x3 on 12", 12, Bonus(BonusType::Multiply, 3), true, 24, 36},
        {"x2 on 12", 12, Bonus(BonusType::Multiply, 2), false, 12, 24},
        {"x1 adds nothing", 5, Bonus(BonusType::Multiply, 1), true, 0, 5},
        {"x0 removes nobody", 5, Bonus(BonusType::Multiply, 0), false, -5, 5},
        {"negative add removes nobody", 5, Bonus(BonusType::Add, -5), true, -5, 5},
        {"x8 on 1", 1, Bonus(BonusType::Multiply, 8), false, 7, 8},
        // A squad near its maximum takes only the room left, and the event says so.
        {"x3 on 12 with room for 10", 12, Bonus(BonusType::Multiply, 3), true, 10, 22, 22},
        {"+20 on a full squad", 12, Bonus(BonusType::Add, 20), false, 0, 12, 12},
        {"x0 on a full squad still reports its debt", 5, Bonus(BonusType::Multiply, 0), true, -5, 5, 5},
    };
    for (const GateCase& c : cases) {
        engine::Engine::ResetForTests();
        // The fixture's record outlives the engine reset, so the previous case's amount has to be
        // dropped by hand.
        added.clear();
        BuildSquad(c.squad, 10.f, 0.3f);
        formation->maxRunners = c.maxRunners;
        // The other door carries a bonus that would show if the wrong side were applied.
        const Bonus other(BonusType::Add, 999);
        Door* door = Gate(3.f, c.rightSide ? other : c.bonus, c.rightSide ? c.bonus : other);
        squad->transform()->SetPosition(glm::vec3(c.rightSide ? 2.5f : -2.5f, 0.f, 0.f));
        Play();
        // One step at speed 8 moves the squad about 0.13. Twelve runners have radius 0.3 *
        // sqrt(12), about 1.04, so even they stop well short of the gate's face at 2.9.
        Frames(1);
        EXPECT_TRUE(added.empty()) << c.name << ": not there yet";
        squad->transform()->SetPosition(glm::vec3(c.rightSide ? 2.5f : -2.5f, 0.f, 3.f));
        Frames(1);
        ASSERT_EQ(added.size(), 1u) << c.name;
        EXPECT_EQ(added[0], c.amount) << c.name;
        EXPECT_EQ(Count(), c.after) << c.name;
        // Both doors go off, not just the one touched; otherwise a squad still overlapping the
        // gate in the next frames would collect again.
        for (const auto& col : door->doorsColliders) EXPECT_FALSE(col->enabled()) << c.name;
        Frames(5);
        EXPECT_EQ(added.size(), 1u) << c.name << ": a gate pays once";
    }
}

TEST_F(SquadDetectionTest, BothDoorsTouchedAppliesOnlyTheFirstColliderFound) {
    BuildSquad(100, 10.f, 0.3f);  // radius 3 reaches both doors standing at the centre
    // Panels 5 wide at -1 and 1 overlap around the centre, so both are touched. Their bonuses
    // differ, 10 against 100 for x2, so the amount shows which door paid.
    Door* door = Gate(0.5f, Bonus(BonusType::Add, 10), Bonus(BonusType::Multiply, 2), -1.f, 1.f);
    Play();
    Frames(1);
    ASSERT_EQ(added.size(), 1u);
    // Colliders come back in creation order: the left door was made first.
    EXPECT_EQ(added[0], 10);
    EXPECT_EQ(Count(), 110);
    for (const auto& col : door->doorsColliders) EXPECT_FALSE(col->enabled());
}

TEST_F(SquadDetectionTest, ADoorExactlyOnTheCentreLineIsTheLeftDoor) {
    BuildSquad(4, 10.f, 0.3f);
    // The right panel is 40 away and out of reach, so only the one at x = 0 is touched. Getting 3
    // and not 50 shows that a door at zero counts as left.
    Gate(0.f, Bonus(BonusType::Add, 3), Bonus(BonusType::Add, 50), 0.f, 40.f);
    Play();
    Frames(1);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], 3);
}

TEST_F(SquadDetectionTest, AGateVibratesWhateverItsAmountWhenAllowed) {
    // The tap itself is the device's; here it must at least not skip the event.
    VibrationManager::canVibrate = true;
    BuildSquad(2);
    Gate(0.f, Bonus(BonusType::Multiply, 0), Bonus(BonusType::Multiply, 0));
    squad->transform()->SetPosition(glm::vec3(-2.5f, 0.f, 0.f));
    Play();
    Frames(1);
    EXPECT_EQ(added, std::vector<int>{-2});
    VibrationManager::canVibrate = false;
}

TEST_F(SquadDetectionTest, FinishLineIsCrossedOnceAndBeforeAGateInTheSameFrame) {
    BuildSquad(3);
    auto* line = Block(kFinishLayer, glm::vec3(0.f, 0.f, 0.5f), glm::vec3(10.f, 1.f, 0.2f));
    auto* confetti = line->AddComponent<engine::ParticleSystem>();
    confetti->playOnAwake = false;
    line->AddComponent<FinishLine>()->confettis.push_back(confetti);
    Gate(0.f, Bonus(BonusType::Add, 5), Bonus(BonusType::Add, 5));
    Play();
    Frames(1);
    // The gate at z = 0 is nearer than the line at 0.5, yet the finish comes first: the order
    // follows detection's checks, not distance.
    EXPECT_EQ(log, (std::vector<std::string>{"finish", "added"}));
    EXPECT_TRUE(confetti->isPlaying());
    EXPECT_TRUE(detection->finishLineDetected);
    Frames(10);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(SquadDetectionTest, EnemyEventsFireOncePerChange) {
    BuildSquad(3);
    Play();
    Frames(2);
    EXPECT_TRUE(log.empty());
    std::vector<engine::GameObject*> enemies;
    for (int i = 0; i < 3; ++i)
        enemies.push_back(Block(kEnemyLayer, glm::vec3(float(i) - 1.f, 0.f, 5.f), glm::vec3(0.5f)));
    Frames(3);
    EXPECT_EQ(log, std::vector<std::string>{"enemies"});
    // They leave one frame after another: only the last departure counts.
    engine::DestroyImmediate(enemies[0]);
    Frames(1);
    // The second way to leave is moving out of range; the first was destruction, the third below
    // is a collider switched off. "clear" waits until no enemy is left.
    enemies[1]->transform()->SetPosition(glm::vec3(0.f, 0.f, 50.f));
    Frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"enemies"});
    enemies[2]->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"enemies", "clear"}));
    enemies[1]->transform()->SetPosition(glm::vec3(0.f, 0.f, 2.f));
    Frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"enemies", "clear", "enemies"}));
}

TEST_F(SquadDetectionTest, EnemiesSlowTheSquadThroughTheController) {
    BuildSquad(3);
    Play();
    Frames(1);
    auto* enemy =
        Block(kEnemyLayer, squad->transform()->position() + glm::vec3(0.f, 0.f, 4.f), glm::vec3(0.5f));
    Frames(1);
    EXPECT_FLOAT_EQ(controller->currentMoveSpeed, 2.f);
    engine::DestroyImmediate(enemy);
    Frames(1);
    EXPECT_FLOAT_EQ(controller->currentMoveSpeed, 8.f);
}

TEST_F(SquadDetectionTest, CentreObstacleKillsTheNamedRunner) {
    BuildSquad(3);
    Runner* named = detection->runner.Get();
    ASSERT_NE(named, nullptr);
    // With steering off the runners stay where they stand and cannot drift into the obstacle
    // themselves, so a death must come from the squad's centre check.
    formation->SetEnabled(false);
    Block(kObstacleLayer, glm::vec3(0.f, 0.f, 0.4f), glm::vec3(0.1f));  // out of every runner's 0.1 reach
    Play();
    Frames(1);
    EXPECT_TRUE(named->IsDead());
    EXPECT_EQ(Count(), 2);
}

TEST_F(SquadDetectionTest, CentreObstacleSkipsANamedRunnerThatIsGoneOrDead) {
    for (bool destroyed : {false, true}) {
        engine::Engine::ResetForTests();
        BuildSquad(3);
        formation->SetEnabled(false);
        Runner* named = detection->runner.Get();
        // Dies before the counter is connected, so `deaths` counts only what the obstacle causes.
        named->Explode();
        // A dead runner's object lingers for 3 s, so detection can meet both states: a runner
        // still there but dead, and one whose object is gone.
        if (destroyed) engine::DestroyImmediate(named->gameObject());
        int deaths = 0;
        auto c = Runner::OnRunnerDied.Connect([&](Runner*) { ++deaths; });
        Block(kObstacleLayer, glm::vec3(0.f, 0.f, 0.4f), glm::vec3(0.1f));
        Play();
        Frames(3);
        EXPECT_EQ(deaths, 0) << destroyed;
        EXPECT_EQ(Count(), 2) << destroyed;
        // The handler captures this pass's `deaths` by reference and must go before that variable
        // does.
        Runner::OnRunnerDied.Disconnect(c);
    }
}

TEST_F(SquadDetectionTest, NothingIsDetectedOutsideThePlayingState) {
    BuildSquad(3);
    formation->SetEnabled(false);
    // Gate, finish, enemy and obstacle are all placed close to the squad, so that the game state
    // is what holds detection back.
    Gate(0.f, Bonus(BonusType::Add, 5), Bonus(BonusType::Add, 5));
    Block(kFinishLayer, glm::vec3(0.f), glm::vec3(10.f, 1.f, 0.2f));
    Block(kEnemyLayer, glm::vec3(0.f, 0.f, 3.f), glm::vec3(0.5f));
    Block(kObstacleLayer, glm::vec3(0.f, 0.f, 0.4f), glm::vec3(0.1f));
    for (auto state : {Quillo::GameState::MENU, Quillo::GameState::GAMEOVER, Quillo::GameState::LEVELCOMPLETE,
                       Quillo::GameState::SETTINGS, Quillo::GameState::SHOP}) {
        Quillo::UIManager::gameState = state;
        Frames(2);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(detection->finishLineDetected);
    // The enemy memory stays untouched too; if it were set here, an enemy already in range when
    // play starts would bring no event.
    EXPECT_FALSE(detection->previousEnemiesDetected);
    EXPECT_EQ(Count(), 3);
}
