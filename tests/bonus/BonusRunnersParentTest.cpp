// Bonus pyramid: places and lines for every crowd size, the release of one line per stair and
// per frame, the level's completion in the frame of the last release, and the reward.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bonus/BonusRunnersParent.h"
#include "bonus/BonusStair.h"
#include "bonus/EndStairsBonus.h"
#include "feedback/ParticleControl.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "squad/SquadScene.h"

namespace {

// The pyramid as designed, written out step by step: float inverse triangular number, then
// the line found by subtracting line widths.
struct DesignedPlace {
    int line;
    float x;  // in units of the spacing
};
DesignedPlace DesignedPlaceOf(int j, int n) {
    const float s = (std::sqrt(8.f * static_cast<float>(n) + 1.f) - 1.f) / 2.f;
    const int low = static_cast<int>(std::floor(s));
    const int width = static_cast<int>(std::ceil(s));
    int line = low;
    int rest = j;
    for (int i = 0; i < low; ++i) {
        rest -= width - i;
        if (rest < 0) {
            line = i;
            break;
        }
    }
    const int first = line * width - line * (line - 1) / 2;
    const int place = j - first;
    return {line, static_cast<float>(place) - static_cast<float>(width - line - 1) / 2.f};
}

TEST(BonusPyramidShape, WidthIsTheSmallestTriangleHoldingTheCrowd) {
    EXPECT_EQ(BonusRunnersParent::ShapeFor(0).width, 0);
    EXPECT_EQ(BonusRunnersParent::ShapeFor(-5).width, 0);
    for (int n = 1; n <= 500; ++n) {
        const PyramidShape shape = BonusRunnersParent::ShapeFor(n);
        const int w = shape.width;
        EXPECT_GE(w * (w + 1) / 2, n) << n;
        EXPECT_LT((w - 1) * w / 2, n) << n;
        EXPECT_EQ(shape.lowLines, w * (w + 1) / 2 == n ? w : w - 1) << n;
    }
}

TEST(BonusPyramidShape, HugeCrowdsStillFitWhereFloatRoundingFallsShort) {
    // Just past a triangular number the float inverse sits a hair above an integer that float
    // cannot tell apart; the pyramid must still hold everyone.
    for (long long k : {1000LL, 4096LL, 20000LL, 46340LL, 65000LL}) {
        for (long long d : {-1LL, 0LL, 1LL, 2LL}) {
            const long long n = k * (k + 1) / 2 + d;
            if (n > 2147483647LL) continue;
            const long long w = BonusRunnersParent::ShapeFor(static_cast<int>(n)).width;
            EXPECT_GE(w * (w + 1) / 2, n) << n;
            EXPECT_LT((w - 1) * w / 2, n) << n;
        }
    }
}

TEST(BonusPyramidShape, FirstChildOfEachLine) {
    // e(i) = i W - i (i - 1) / 2: line i starts after the W, W-1, ... places below it.
    struct Case {
        int width;
        std::vector<int> starts;
    };
    for (const Case& c :
         {Case{1, {0}}, Case{3, {0, 3, 5}}, Case{4, {0, 4, 7, 9}}, Case{6, {0, 6, 11, 15, 18, 20}}}) {
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(BonusRunnersParent::LineStart(static_cast<int>(i), c.width), c.starts[i])
                << c.width << " " << i;
    }
}

TEST(BonusReward, MultiplierAndCoinsByLinesReleased) {
    struct Case {
        float step;
        int lines;
        int stairs;
        float multiplier;
        int coins;
    };
    const Case cases[] = {
        {0.2f, 2, 24, 1.f, 500},
        {0.2f, 3, 24, 1.2f, 600},
        {0.2f, 4, 24, 1.4f, 700},
        {0.2f, 7, 24, 2.f, 1000},
        {0.2f, 1, 24, 0.8f, 400},
        {0.2f, 24, 24, 5.4f, 2700},
        {0.25f, 5, 10, 1.75f, 870},  // 50 x 1.75 = 87.5, truncated
        {0.f, 9, 24, 1.f, 500},
        // A pyramid with more lines than stairs is paid the last stair's label.
        {0.2f, 26, 24, 5.6f, 2800},
        {0.2f, 40, 24, 5.6f, 2800},
        {0.5f, 5, 1, 1.f, 500},
        // A single line with a step of 1 or more would be a debt: nothing is paid instead.
        {1.f, 1, 24, 0.f, 0},
        {1.5f, 1, 24, -0.5f, 0},
        {3.f, 1, 24, -2.f, 0},
        {0.99f, 1, 24, 0.01f, 0},  // 50 x 0.01 = 0.5 truncates to 0
        // The float of the multiplier lies just below its label (4.1999998 for x4.2): the
        // whole coins of the label are paid all the same.
        {0.2f, 18, 100, 4.2f, 2100},
        {0.2f, 39, 100, 8.4f, 4200},
        {0.2f, 81, 100, 16.8f, 8400},
        {0.1f, 13, 100, 2.1f, 1050},
        {0.3f, 53, 100, 16.3f, 8150},
        {0.15f, 104, 120, 16.3f, 8150},
    };
    for (const Case& c : cases) {
        const float m = BonusRunnersParent::Multiplier(c.step, c.lines, c.stairs);
        EXPECT_NEAR(m, c.multiplier, 1e-5f) << c.step << " " << c.lines;
        EXPECT_EQ(BonusRunnersParent::RewardCount(m), c.coins) << c.step << " " << c.lines;
    }
}

TEST(BonusReward, HugeOrBrokenMultipliersStayInRange) {
    EXPECT_EQ(BonusRunnersParent::RewardCount(std::nanf("")), 0);
    EXPECT_EQ(BonusRunnersParent::RewardCount(-INFINITY), 0);
    EXPECT_EQ(BonusRunnersParent::RewardCount(INFINITY), 2147483640);
    EXPECT_EQ(BonusRunnersParent::RewardCount(1e9f), 2147483640);
    EXPECT_GT(BonusRunnersParent::RewardCount(4.2e6f), 0);
}

class BonusRunnersTest : public squadtest::SquadTest {
  protected:
    void SetUp() override {
        SquadTest::SetUp();
        stairTemplate = std::make_unique<engine::Template>("TestStair", [] {
            auto* go = engine::GameObject::Create("Stair");
            auto* r = go->AddComponent<engine::MeshRenderer>();
            auto* label = engine::GameObject::Create("Label", go->transform());
            auto* stair = go->AddComponent<BonusStair>();
            stair->stairRenderer = r;
            stair->bonusText = label->AddComponent<engine::Text3D>();
            return go;
        });
        Quillo::UIManager::setLevelCompleteDelegate.Clear();
        BonusRunnersParent::OnLineDropped.Clear();
        Quillo::UIManager::COINS = 0;
    }
    void TearDown() override {
        Quillo::UIManager::setLevelCompleteDelegate.Clear();
        BonusRunnersParent::OnLineDropped.Clear();
        Quillo::UIManager::COINS = 0;
        SquadTest::TearDown();
    }

    // A flight of stairs starting at z, built at once.
    EndStairsBonus* Stairs(int count, float z, float step = 0.2f) {
        auto* go = engine::GameObject::Create("Stairs");
        go->transform()->SetPosition({0.f, 0.f, z});
        auto* s = go->AddComponent<EndStairsBonus>();
        s->stairPrefab = stairTemplate.get();
        s->stairCount = count;
        s->stairHeight = 0.3f;
        s->bonusStep = step;
        Frames(1);
        return s;
    }

    // The squad at the finish: the squad is moved by hand, so its controller stays out of it.
    void Finish(int runners, float xSpacing = 0.6f) {
        BuildSquad(runners);
        controller->SetEnabled(false);
        bonus->xSpacing = xSpacing;
        Frames(1);
        SquadDetection::OnFinishLineCrossed.Invoke();
    }

    void SquadZ(float z) { squad->transform()->SetPosition({0.f, 0.f, z}); }

    std::unique_ptr<engine::Template> stairTemplate;
};

TEST_F(BonusRunnersTest, PyramidPlacesAndLinesForEveryCrowdUpTo500) {
    // Bare children: the layout depends on the child count and order only.
    auto* parent = engine::GameObject::Create("Crowd");
    auto* pyramid = parent->AddComponent<BonusRunnersParent>();
    pyramid->SetEnabled(false);
    pyramid->xSpacing = 0.75f;
    for (int n = 1; n <= 500; ++n) {
        engine::GameObject::Create("Child", parent->transform());
        pyramid->runnersData.clear();
        pyramid->StoreRunnersData();
        ASSERT_EQ(pyramid->runnersData.size(), static_cast<size_t>(n));
        const int w = BonusRunnersParent::ShapeFor(n).width;
        for (int j = 0; j < n; ++j) {
            const RunnerData& r = pyramid->runnersData[static_cast<size_t>(j)];
            const DesignedPlace d = DesignedPlaceOf(j, n);
            ASSERT_EQ(r.line, d.line) << "n " << n << " child " << j;
            ASSERT_FLOAT_EQ(r.position.x, 0.75f * d.x) << "n " << n << " child " << j;
            ASSERT_FLOAT_EQ(r.position.y, 1.7f * static_cast<float>(d.line)) << "n " << n << " child " << j;
            ASSERT_EQ(r.position.z, 0.f);
            // The line's first child sits at e(line), and no line holds more than its width.
            const int first = BonusRunnersParent::LineStart(r.line, w);
            ASSERT_GE(j, first);
            ASSERT_LT(j - first, w - r.line) << "n " << n << " child " << j;
        }
    }
}

TEST_F(BonusRunnersTest, WorkedExamples) {
    struct Case {
        int n;
        std::vector<std::pair<float, int>> places;  // x in spacings, line
    };
    const Case cases[] = {
        {1, {{0.f, 0}}},
        {2, {{-0.5f, 0}, {0.5f, 0}}},
        {3, {{-0.5f, 0}, {0.5f, 0}, {0.f, 1}}},
        {6, {{-1.f, 0}, {0.f, 0}, {1.f, 0}, {-0.5f, 1}, {0.5f, 1}, {0.f, 2}}},
        // Not triangular: the top line is laid out for two and holds one, left of centre.
        {8, {{-1.5f, 0}, {-0.5f, 0}, {0.5f, 0}, {1.5f, 0}, {-1.f, 1}, {0.f, 1}, {1.f, 1}, {-0.5f, 2}}},
    };
    for (const Case& c : cases) {
        Finish(c.n, 2.f);
        ASSERT_EQ(bonus->runnersData.size(), c.places.size());
        for (size_t j = 0; j < c.places.size(); ++j) {
            const RunnerData& r = bonus->runnersData[j];
            EXPECT_FLOAT_EQ(r.position.x, 2.f * c.places[j].first) << c.n << " " << j;
            EXPECT_EQ(r.line, c.places[j].second) << c.n << " " << j;
            EXPECT_FLOAT_EQ(r.position.y, 1.7f * static_cast<float>(c.places[j].second));
            // Each runner heads for its place: kinematic, in its bonus step, target stored.
            Runner* runner = r.runner.Get();
            ASSERT_EQ(runner, RunnerAt(static_cast<int>(j)));
            EXPECT_EQ(runner->runnerState, RunnerState::Bonus);
            EXPECT_EQ(runner->targetPyramidLocalPosition, r.position);
            EXPECT_TRUE(runner->body()->isKinematic());
        }
        EXPECT_EQ(bonus->currentStairBonusIndex, 0);
        engine::Engine::ResetForTests();
        SquadDetection::OnFinishLineCrossed.Clear();
    }
}

TEST_F(BonusRunnersTest, RunnersEaseTowardTheirPlaces) {
    Finish(3);
    const glm::vec3 target = bonus->runnersData[2].position;
    const glm::vec3 start = RunnerAt(2)->transform()->localPosition();
    Frames(1);
    const glm::vec3 after = RunnerAt(2)->transform()->localPosition();
    EXPECT_NEAR(glm::length(after - start), 0.025f * glm::length(target - start), 1e-4f);
}

TEST_F(BonusRunnersTest, LineReleasedShortOfItsStairOneLinePerFrame) {
    EndStairsBonus* stairs = Stairs(24, 100.f);
    Finish(6);  // lines of 3, 2, 1
    Play();
    std::vector<int> dropped;
    BonusRunnersParent::OnLineDropped.Connect([&](int line) { dropped.push_back(line); });

    SquadZ(100.f - 1.7f);  // exactly at the threshold: not yet past it
    Frames(1);
    EXPECT_EQ(bonus->currentStairBonusIndex, 0);
    EXPECT_EQ(Count(), 6);

    SquadZ(100.f - 1.69f);
    Frames(1);
    EXPECT_EQ(bonus->currentStairBonusIndex, 1);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(dropped, std::vector<int>{0});
    // The bottom line's runners stay where they were left, detached and stopped.
    for (int j = 0; j < 3; ++j) {
        Runner* r = bonus->runnersData[static_cast<size_t>(j)].runner.Get();
        EXPECT_TRUE(r->IsStopped());
        EXPECT_EQ(r->transform()->parent(), nullptr);
    }

    // Past stairs 1 and 2 at once: still one line this frame, the next on the following one.
    SquadZ(stairs->transform()->GetChild(2)->position().z);
    Frames(1);
    EXPECT_EQ(bonus->currentStairBonusIndex, 2);
    EXPECT_EQ(Count(), 1);
    EXPECT_FALSE(bonus->levelCompleted());
    Frames(1);
    EXPECT_EQ(bonus->currentStairBonusIndex, 3);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(dropped, (std::vector<int>{0, 1, 2}));
}

TEST_F(BonusRunnersTest, LevelCompletesInTheFrameOfTheLastRelease) {
    Stairs(24, 50.f);
    Finish(3);  // lines of 2 and 1
    Play();
    int lastDropFrame = -1;
    int completeFrame = -1;
    int stars = 0;
    BonusRunnersParent::OnLineDropped.Connect([&](int) { lastDropFrame = engine::Time::frameCount; });
    Quillo::UIManager::setLevelCompleteDelegate.Connect([&](int s) {
        completeFrame = engine::Time::frameCount;
        stars = s;
        Quillo::UIManager::gameState = Quillo::GameState::LEVELCOMPLETE;
    });
    engine::LogCapture log;
    SquadZ(80.f);
    Frames(1);
    EXPECT_EQ(completeFrame, -1);
    Frames(1);
    EXPECT_EQ(completeFrame, lastDropFrame);
    EXPECT_EQ(stars, 3);
    EXPECT_EQ(bonus->currentStairBonusIndex, 2);
    EXPECT_TRUE(log.Contains("Bonus : 1"));
    EXPECT_FALSE(log.Contains("Bonus : 1."));
    // No particle control in this scene: the 500 coins are paid directly, never lost.
    EXPECT_EQ(Quillo::UIManager::COINS, 500);
}

TEST_F(BonusRunnersTest, PassingTheLastStairLeavesTheRestThereAndCompletes) {
    Stairs(2, 20.f);
    Finish(10);  // four lines: 4, 3, 2, 1
    Play();
    int completions = 0;
    Quillo::UIManager::setLevelCompleteDelegate.Connect([&](int) { ++completions; });
    engine::LogCapture log;
    SquadZ(200.f);
    for (int f = 1; f <= 4; ++f) {
        Frames(1);
        EXPECT_EQ(bonus->currentStairBonusIndex, f);
    }
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(completions, 1);
    // Four lines on a flight of two: paid the last stair's x1.2.
    EXPECT_TRUE(log.Contains("Bonus : 1.2"));
    EXPECT_EQ(Quillo::UIManager::COINS, 600);
    // Nobody switched the state away from GAME here; the level still completes only once.
    Frames(5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Quillo::UIManager::COINS, 600);
}

TEST_F(BonusRunnersTest, OneRunnerIsReleasedAtStairZeroForOneMinusTheStep) {
    Stairs(24, 30.f, 0.25f);
    Finish(1);
    Play();
    engine::LogCapture log;
    SquadZ(29.f);
    Frames(1);
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(log.Contains("Bonus : 0.75"));
    EXPECT_EQ(Quillo::UIManager::COINS, 370);  // 10 x trunc(37.5)
}

TEST_F(BonusRunnersTest, SingleLineWithAStepOfOneOrMorePaysNothing) {
    Stairs(24, 30.f, 1.5f);
    Finish(2);
    Play();
    engine::LogCapture log;
    SquadZ(40.f);
    Frames(1);
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(log.Contains("Bonus : -0.5"));
    EXPECT_EQ(Quillo::UIManager::COINS, 0);
}

TEST_F(BonusRunnersTest, NothingHappensOutsideTheGameState) {
    Stairs(24, 10.f);
    Finish(3);
    int completions = 0;
    Quillo::UIManager::setLevelCompleteDelegate.Connect([&](int) { ++completions; });
    SquadZ(500.f);
    for (auto state : {Quillo::GameState::MENU, Quillo::GameState::LEVELCOMPLETE, Quillo::GameState::GAMEOVER,
                       Quillo::GameState::SETTINGS, Quillo::GameState::SHOP}) {
        Quillo::UIManager::gameState = state;
        Frames(3);
        EXPECT_EQ(bonus->currentStairBonusIndex, 0);
        EXPECT_EQ(Count(), 3);
    }
    EXPECT_EQ(completions, 0);
}

TEST_F(BonusRunnersTest, MissingStairsReferenceIsLookedUp) {
    Finish(1);
    Play();
    SquadZ(100.f);
    Frames(2);  // no stairs yet: nothing to release at
    EXPECT_EQ(Count(), 1);
    EndStairsBonus* stairs = Stairs(3, 50.f);
    EXPECT_EQ(bonus->endStairsBonus.Get(), stairs);
    EXPECT_EQ(Count(), 0);
}

TEST_F(BonusRunnersTest, RewardFliesFromTheScreenCentreToTheCoinIcon) {
    engine::Screen::SetSize(1080, 1920);
    Stairs(24, 10.f);
    Finish(6);
    auto* flightGo = engine::GameObject::Create("CoinFlight");
    auto* ps = flightGo->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->screenSpace = true;
    ps->simulationSpace = engine::ParticleSpace::World;
    ps->startSpeed = 0.f;
    ps->rateOverTime = 0.f;
    ps->looping = false;
    ps->startLifetime = 10.f;
    auto* flight = flightGo->AddComponent<ParticleControl>();
    flight->pTime = 0.5f;
    bonus->levelCompleteParticleControl = flight;
    Play();
    Quillo::UIManager::setLevelCompleteDelegate.Connect(
        [](int) { Quillo::UIManager::gameState = Quillo::GameState::LEVELCOMPLETE; });
    SquadZ(100.f);
    Frames(3);  // three lines, one a frame
    ASSERT_EQ(Count(), 0);
    EXPECT_TRUE(flight->flightActive());
    EXPECT_EQ(flight->flightRequested(), 600);
    EXPECT_EQ(flightGo->transform()->position(), glm::vec3(540.f, 960.f, 0.f));
    for (int f = 0; f < 2000 && flight->flightActive(); ++f) Frames(1);
    EXPECT_EQ(Quillo::UIManager::COINS, 600);
}

}  // namespace
