// Plays the first designed level headless the way a player would: the finger stays down and
// slides toward the door that yields more at each gate. At the finish line the squad holds
// exactly the runners that the level's gate arithmetic gives, starting from one.
#include <algorithm>
#include <cmath>

#include "GameSceneFixture.h"
#include "level/BonusUtils.h"
#include "level/Door.h"
#include "level/LevelElementFactory.h"
#include "platform/physics/Collider.h"
#include "scene/LevelData.h"
#include "squad/SquadDetection.h"

namespace scenetest {

TEST_F(GameSceneTest, FirstLevelPlayedByTheFingerEndsWithTheGateArithmetic) {
    Build();
    const tumbleguard::LevelData& data = *tumbleguard::CurrentGameData();
    int expected = 1;
    for (const std::string& name : data.levels[0].chunks)
        for (const tumbleguard::GateSpec& g : data.FindChunk(name)->gates) {
            ASSERT_FALSE(g.random) << "the first level's gates are designed, not drawn";
            expected = RunnersAfterBetterDoor(expected, g);
        }
    ASSERT_GT(expected, 1);

    Tap("PlayButton");
    ASSERT_EQ(State(), Quillo::GameState::GAME);
    SquadDetection* detection = engine::FindObjectOfType<SquadDetection>();
    ASSERT_TRUE(detection);

    // The finger goes down mid-screen; from then on its offset from there steers.
    const glm::vec2 press(540.f, 500.f);
    engine::Input::InjectPointerDown(press);
    Frames(1);
    const float pressX = Squad()->transform()->position().x;
    const float pixelsPerUnit =
        static_cast<float>(engine::Screen::width()) / (static_cast<float>(data.Tuning("slideCoefficientX")) *
                                                       static_cast<float>(data.Tuning("moveCoefficient")));
    const int maxFrames = static_cast<int>(std::ceil(data.LevelLength(data.levels[0]) /
                                                     static_cast<float>(data.Tuning("moveSpeed")) * 60.f)) +
                          120;
    int frame = 0;
    for (; frame < maxFrames && !detection->finishLineDetected; ++frame) {
        ASSERT_EQ(State(), Quillo::GameState::GAME) << "frame " << frame;
        float targetX = 0.f;
        if (!BetterDoorAheadX(Squad()->transform()->position().z, Runners(), targetX)) targetX = 0.f;
        engine::Input::InjectPointerMove(press + glm::vec2((targetX - pressX) * pixelsPerUnit, 0.f));
        Frames(1);
    }
    EXPECT_TRUE(detection->finishLineDetected) << "no finish after " << frame << " frames";
    EXPECT_EQ(Runners(), expected);
    for (Door* d : engine::FindObjectsOfType<Door>()) EXPECT_TRUE(d->used()) << "a gate was missed";
    engine::Input::InjectPointerUp(press);
    Frames(1);
}

}  // namespace scenetest
