// The first designed level played headless to the end like a player: hold and steer through
// the gates, cross the finish, the pyramid leaves its lines on the stairs, the level completes
// and the reward flies into the coin counter. Coins and level survive a restart.
#include <algorithm>
#include <cmath>

#include "bonus/BonusRunnersParent.h"
#include "bonus/CameraManager.h"
#include "bonus/EndStairsBonus.h"
#include "feedback/ParticleControl.h"
#include "level/BonusUtils.h"
#include "level/Door.h"
#include "level/LevelElementFactory.h"
#include "platform/storage/PlayerPrefs.h"
#include "scene/GameSceneFixture.h"
#include "scene/LevelData.h"
#include "squad/Runner.h"
#include "squad/SquadDetection.h"
#include "support/ScopedTempDir.h"

namespace scenetest {
namespace {

using BonusScenarioTest = SavedGameSceneTest;

TEST_F(BonusScenarioTest, FirstLevelPlayedToTheRewardPaysTheStairsMultiplier) {
    Build();
    const tumbleguard::LevelData& data = *tumbleguard::CurrentGameData();
    int expected = tumbleguard::kStartRunners;
    for (const std::string& name : data.levels[0].chunks)
        for (const tumbleguard::GateSpec& g : data.FindChunk(name)->gates)
            expected = RunnersAfterBetterDoor(expected, g);
    // Lines that hold runners: the bottom one is W wide, each above one narrower.
    const int width = BonusRunnersParent::ShapeFor(expected).width;
    int lines = 0;
    for (int left = expected; left > 0; ++lines) left -= width - lines;
    const float step = data.finish.bonusStep;
    const int flightStairs = tumbleguard::FlightStairs(data, data.levels[0]);
    ASSERT_GE(flightStairs, lines);
    const int reward =
        BonusRunnersParent::RewardCount(BonusRunnersParent::Multiplier(step, lines, flightStairs));
    ASSERT_GT(reward, 0);

    EndStairsBonus* stairs = engine::FindObjectOfType<EndStairsBonus>();
    ASSERT_TRUE(stairs);
    EXPECT_EQ(stairs->transform()->childCount(), flightStairs) << "the first level's own flight";
    CameraManager* cameras = engine::FindObjectOfType<CameraManager>();
    ASSERT_TRUE(cameras);
    ParticleControl* flight = engine::FindObjectOfType<ParticleControl>();
    ASSERT_TRUE(flight);
    BonusRunnersParent* pyramid = engine::FindObjectOfType<BonusRunnersParent>(true);
    ASSERT_TRUE(pyramid);
    ASSERT_TRUE(pyramid->levelCompleteCoinImage) << "the reward needs the HUD coin icon to fly to";
    const int coinsBefore = Quillo::UIManager::COINS;
    const int levelBefore = engine::PlayerPrefs::GetInt("LEVEL", 0);

    Tap("PlayButton");
    ASSERT_EQ(State(), Quillo::GameState::GAME);
    SquadDetection* detection = engine::FindObjectOfType<SquadDetection>();
    const glm::vec2 press(540.f, 500.f);
    engine::Input::InjectPointerDown(press);
    Frames(1);
    const float pressX = Squad()->transform()->position().x;
    const float pixelsPerUnit =
        static_cast<float>(engine::Screen::width()) / (static_cast<float>(data.Tuning("slideCoefficientX")) *
                                                       static_cast<float>(data.Tuning("moveCoefficient")));
    int frame = 0;
    for (; frame < 20000 && !detection->finishLineDetected; ++frame) {
        float x = 0.f;
        if (!BetterDoorAheadX(Squad()->transform()->position().z, Runners(), x)) x = 0.f;
        engine::Input::InjectPointerMove(press + glm::vec2((x - pressX) * pixelsPerUnit, 0.f));
        Frames(1);
    }
    ASSERT_TRUE(detection->finishLineDetected);
    engine::Input::InjectPointerUp(press);
    ASSERT_EQ(Runners(), expected);
    EXPECT_EQ(cameras->cameraState, CameraState::Bonus);

    std::vector<int> dropped;
    BonusRunnersParent::OnLineDropped.Connect([&](int line) { dropped.push_back(line); });
    for (frame = 0; frame < 20000 && State() == Quillo::GameState::GAME; ++frame) Frames(1);
    ASSERT_EQ(State(), Quillo::GameState::LEVELCOMPLETE) << "after " << frame << " bonus frames";
    EXPECT_EQ(static_cast<int>(dropped.size()), lines);
    EXPECT_EQ(pyramid->currentStairBonusIndex, lines);
    EXPECT_EQ(flight->flightRequested(), reward);

    // Every line stands on its own stair's tread: i rises up, between the tread's front and
    // its back edge, which lies a little past the point where the line was left.
    const glm::vec3 base = stairs->transform()->position();
    const float rise = stairs->stairHeight;
    ASSERT_FLOAT_EQ(rise, BonusRunnersParent::kLineHeight);
    for (const RunnerData& record : pyramid->runnersData) {
        const Runner* runner = record.runner.Get();
        ASSERT_TRUE(runner);
        const glm::vec3 at = runner->transform()->position();
        const float stairZ = stairs->transform()->GetChild(record.line)->position().z;
        EXPECT_NEAR(at.y, base.y + rise * static_cast<float>(record.line), 0.1f) << "line " << record.line;
        EXPECT_GT(at.z, stairZ - BonusRunnersParent::kReleaseLead - EndStairsBonus::kStairSpacing + 0.3f)
            << "line " << record.line;
        EXPECT_LT(at.z, stairZ - BonusRunnersParent::kReleaseLead + 0.4f) << "line " << record.line;
    }

    for (frame = 0; frame < 2000 && flight->flightActive(); ++frame) Frames(1);
    EXPECT_FALSE(flight->flightActive());
    EXPECT_EQ(Quillo::UIManager::COINS - coinsBefore, reward);
    BonusRunnersParent::OnLineDropped.Clear();

    // A restart: the store is written, closed and read back.
    Frames(1);
    const int coins = Quillo::UIManager::COINS;
    engine::PlayerPrefs::Close();
    engine::PlayerPrefs::Open(dir->Path() / "prefs.json");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("COINS", -1), coins);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL", -1), levelBefore + 1);
}

}  // namespace
}  // namespace scenetest
