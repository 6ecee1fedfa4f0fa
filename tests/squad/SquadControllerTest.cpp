// Controller: forward motion only while playing, steering clamp at the road edge, enemy
// slow-down, finish-line centring and the progress report.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "SquadScene.h"
#include "game_flow/RoadManager.h"

using namespace squadtest;

class SquadControllerTest : public SquadTest {
  protected:
    // A road whose finish lies `z` ahead of the start; nothing is built, only the finish is read.
    void Road(float z) {
        auto* road = engine::GameObject::Create("Road")->AddComponent<Quillo::RoadManager>();
        road->SetEnabled(false);
        road->finishPos = glm::vec3(0.f, 0.f, z);
        Quillo::RoadManager::instance = road;
    }
};

TEST_F(SquadControllerTest, MovesForwardOnlyWhilePlaying) {
    Road(100.f);
    BuildSquad(1);
    int reports = 0;
    auto c = Quillo::UIManager::updateProgressBarDelegate.Connect([&](float) { ++reports; });
    Frames(10);
    EXPECT_FLOAT_EQ(squad->transform()->position().z, 0.f);
    EXPECT_EQ(reports, 0);
    Play();
    Frames(60);
    EXPECT_NEAR(squad->transform()->position().z, 8.f, 1e-3f);
    EXPECT_EQ(reports, 60);
    Quillo::UIManager::gameState = Quillo::GameState::GAMEOVER;
    Frames(10);
    EXPECT_NEAR(squad->transform()->position().z, 8.f, 1e-3f);
    Quillo::UIManager::updateProgressBarDelegate.Disconnect(c);
}

TEST_F(SquadControllerTest, ProgressIsTheShareOfTheRoadCoveredAndIsNotClamped) {
    Road(100.f);
    BuildSquad(1);
    std::vector<float> got;
    Quillo::UIManager::updateProgressBarDelegate.Connect([&](float p) { got.push_back(p); });
    Play();
    Frames(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_GT(got[0], 0.f);  // the first report already follows the first step
    controller->currentMoveSpeed = 0.f;
    struct Case {
        float z;
        float progress;
    };
    for (Case c :
         {Case{0.f, 0.f}, Case{50.f, 0.5f}, Case{100.f, 1.f}, Case{130.f, 1.3f}, Case{-20.f, -0.2f}}) {
        squad->transform()->SetPosition(glm::vec3(0.f, 0.f, c.z));
        Frames(1);
        EXPECT_NEAR(got.back(), c.progress, 1e-5f) << c.z;
    }
}

// The bar's zero is where the squad stood when the level started, not the world origin: the
// game's squad starts a few units into the road.
TEST_F(SquadControllerTest, ProgressCountsFromWhereTheSquadStarted) {
    Road(120.f);
    BuildSquad(1);
    squad->transform()->SetPosition(glm::vec3(0.f, 0.f, 20.f));
    std::vector<float> got;
    const engine::EventConnection c =
        Quillo::UIManager::updateProgressBarDelegate.Connect([&](float p) { got.push_back(p); });
    Frames(1);  // started where it stands
    Play();
    controller->currentMoveSpeed = 0.f;
    for (const auto& [z, progress] : {std::pair{20.f, 0.f}, std::pair{70.f, 0.5f}, std::pair{120.f, 1.f}}) {
        squad->transform()->SetPosition(glm::vec3(0.f, 0.f, z));
        Frames(1);
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(got.back(), progress, 1e-5f) << z;
    }
    Quillo::UIManager::updateProgressBarDelegate.Disconnect(c);
}

TEST_F(SquadControllerTest, ARoadWithoutLengthReportsNoProgressInsteadOfNaN) {
    BuildSquad(1);  // no road manager: the finish reads as the origin, where the squad starts
    int reports = 0;
    Quillo::UIManager::updateProgressBarDelegate.Connect([&](float) { ++reports; });
    Play();
    Frames(3);
    EXPECT_EQ(reports, 0);
}

struct ClampCase {
    const char* name;
    int runners;
    float roadWidth;
    float startX;     // where the squad stands when the finger goes down
    float slide;      // slide input x
    float expectedX;  // where the squad settles
};

TEST_F(SquadControllerTest, SteeringKeepsTheSquadOnTheRoadOrCentredWhenItCannotFit) {
    // radiusFactor 0.3: 1 runner -> radius 0.3, 100 -> 3, 900 -> 9. On a road 6 wide 100 runners
    // fill it exactly; on a road 10 wide 900 runners overhang both edges. Neither has room to
    // move, so every slide holds it on the centre line, approached from the side it stood on.
    const ClampCase cases[] = {
        {"small right", 1, 10.f, 0.f, 10.f, 4.7f},
        {"small left", 1, 10.f, 0.f, -10.f, -4.7f},
        {"small inside", 1, 10.f, 0.f, 0.2f, 2.f},
        {"large right", 100, 10.f, 0.f, 10.f, 2.f},
        {"large left", 100, 10.f, 0.f, -10.f, -2.f},
        {"large inside", 100, 10.f, 0.f, 0.1f, 1.f},
        {"exact right", 100, 6.f, 0.f, 10.f, 0.f},
        {"exact left", 100, 6.f, 0.f, -10.f, 0.f},
        {"wider right", 900, 10.f, 0.f, 10.f, 0.f},
        {"wider left", 900, 10.f, 0.f, -10.f, 0.f},
        {"wider centre", 900, 10.f, 0.f, 0.f, 0.f},
        {"wider from right edge, slid left", 900, 10.f, 4.f, -10.f, 0.f},
        {"wider from right edge, slid right", 900, 10.f, 4.f, 10.f, 0.f},
        {"wider from left edge, slid right", 900, 10.f, -4.f, 10.f, 0.f},
        {"wider from left edge, slid left", 900, 10.f, -4.f, -10.f, 0.f},
        {"exact from right edge", 100, 6.f, 2.f, -10.f, 0.f},
    };
    for (const ClampCase& c : cases) {
        engine::Engine::ResetForTests();
        BuildSquad(c.runners, c.roadWidth);
        Frames(1);
        squad->transform()->SetPosition(glm::vec3(c.startX, 0.f, 0.f));
        controller->StoreClickedPosition();
        const bool cannotFit = controller->squadFormation->GetSquadRadius() >= c.roadWidth * 0.5f;
        float previous = c.startX;
        for (int f = 0; f < 200; ++f) {
            controller->GetSlideValue(glm::vec2(c.slide, 0.7f));
            const float x = squad->transform()->position().x;
            if (cannotFit) {
                // Straight toward the centre: never away from it, never past it.
                ASSERT_LE(std::fabs(x), std::fabs(previous) + 1e-6f) << c.name << " frame " << f;
                ASSERT_GE(x * c.startX, 0.f) << c.name << " frame " << f;
            }
            previous = x;
        }
        EXPECT_NEAR(squad->transform()->position().x, c.expectedX, 1e-3f) << c.name;
    }
}

TEST_F(SquadControllerTest, SteeringCoversThirtyPercentOfTheRemainingWayPerCall) {
    BuildSquad(1);
    Frames(1);
    squad->transform()->SetPosition(glm::vec3(2.f, 0.f, 5.f));
    controller->clickedPosition = glm::vec3(0.f);
    controller->GetSlideValue(glm::vec2(0.f, 0.f));  // back toward the press point
    EXPECT_NEAR(squad->transform()->position().x, 1.4f, 1e-5f);
    controller->GetSlideValue(glm::vec2(0.f, 0.f));
    EXPECT_NEAR(squad->transform()->position().x, 0.98f, 1e-5f);
    EXPECT_FLOAT_EQ(squad->transform()->position().z, 5.f);
}

TEST_F(SquadControllerTest, ANaNSlideLeavesTheSquadWhereItIs) {
    BuildSquad(1);
    Frames(1);
    squad->transform()->SetPosition(glm::vec3(1.5f, 0.f, 0.f));
    controller->StoreClickedPosition();
    controller->GetSlideValue(glm::vec2(std::nanf(""), 0.f));
    EXPECT_FLOAT_EQ(squad->transform()->position().x, 1.5f);
    controller->GetSlideValue(glm::vec2(0.1f, 0.f));  // the next good slide steers as usual
    EXPECT_NEAR(squad->transform()->position().x, 1.5f + 1.f * 0.3f, 1e-5f);
}

TEST_F(SquadControllerTest, SteeringWorksInTheMenuToo) {
    BuildSquad(1);
    Frames(1);
    controller->StoreClickedPosition();
    controller->GetSlideValue(glm::vec2(0.1f, 0.f));
    EXPECT_NEAR(squad->transform()->position().x, 0.3f, 1e-5f);
}

TEST_F(SquadControllerTest, EnemiesSlowToAQuarterWithoutCompounding) {
    BuildSquad(1);
    Frames(1);
    SquadDetection::OnEnemiesDetected.Invoke();
    EXPECT_FLOAT_EQ(controller->currentMoveSpeed, 2.f);
    SquadDetection::OnEnemiesDetected.Invoke();
    EXPECT_FLOAT_EQ(controller->currentMoveSpeed, 2.f);
    SquadDetection::OnNoEnemiesDetected.Invoke();
    EXPECT_FLOAT_EQ(controller->currentMoveSpeed, 8.f);
}

TEST_F(SquadControllerTest, FinishLineCentresTheSquadAndEndsSteering) {
    BuildSquad(1);
    Frames(1);
    squad->transform()->SetPosition(glm::vec3(3.f, 0.5f, 70.f));
    SquadDetection::OnFinishLineCrossed.Invoke();
    EXPECT_EQ(squad->transform()->position(), glm::vec3(0.f, 0.5f, 70.f));
    controller->StoreClickedPosition();
    controller->GetSlideValue(glm::vec2(1.f, 0.f));
    EXPECT_FLOAT_EQ(squad->transform()->position().x, 0.f);
    Play();
    Frames(1);
    EXPECT_GT(squad->transform()->position().z, 70.f);  // still runs onto the stairs
}

TEST_F(SquadControllerTest, ADestroyedControllerLeavesNoHandlers) {
    BuildSquad(1);
    Frames(1);
    engine::DestroyImmediate(squad);
    EXPECT_FALSE(SquadDetection::OnEnemiesDetected.HasHandlers());
    EXPECT_FALSE(SquadDetection::OnNoEnemiesDetected.HasHandlers());
    EXPECT_FALSE(SquadDetection::OnFinishLineCrossed.HasHandlers());
}
