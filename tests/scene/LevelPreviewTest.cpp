// The level preview: the command line option and its refusals, the overhead framing, and the
// preview scene built headless (the chosen level's road, one camera, saved progress untouched).
#include <cmath>

#include "GameSceneFixture.h"
#include "app/CommandLine.h"
#include "bonus/EndStairsBonus.h"
#include "game_flow/RoadChunk.h"
#include "platform/render/Camera.h"
#include "platform/render/Text3D.h"
#include "platform/storage/PlayerPrefs.h"
#include "scene/LevelPreview.h"

namespace scenetest {
namespace {

// Command lines are parsed from literal argument lists, framing is checked as plain arithmetic,
// and the scene test prepares a level before loading the preview scene that shows it. This helper
// puts a program name in front of each list, so the arguments start at argv[1] as in a real
// launch.
tumbleguard::ParseOutcome PreviewParse(std::vector<const char*> args) {
    args.insert(args.begin(), "tumbleguard");
    return tumbleguard::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(LevelPreviewOptions, TheOptionTakesALevelAndRefusesWhatCannotDrawIt) {
    auto ok = PreviewParse({"--preview-level", "3", "--screenshot", "road.png"});
    ASSERT_TRUE(ok.options);
    EXPECT_EQ(ok.options->previewLevel, 3);
    EXPECT_EQ(ok.options->screenshot, "road.png");
    auto none = PreviewParse({});
    ASSERT_TRUE(none.options);
    // Zero stands for no preview asked for, which is why it cannot also be given as a level below.
    EXPECT_EQ(none.options->previewLevel, 0);
    // The first three values are not level numbers; the last two lists have a good level but a
    // mode that conflicts with it. Every list has at least two entries, so bad[1] exists.
    for (std::vector<const char*> bad :
         {std::vector<const char*>{"--preview-level", "0"}, std::vector<const char*>{"--preview-level", "-2"},
          std::vector<const char*>{"--preview-level", "two"},
          std::vector<const char*>{"--preview-level", "2", "--headless"},
          std::vector<const char*>{"--preview-level", "2", "--autoplay"}}) {
        auto out = PreviewParse(bad);
        EXPECT_FALSE(out.options) << bad[1];
        EXPECT_EQ(out.exitCode, 2) << bad[1];
        EXPECT_NE(out.message.find("see --help"), std::string::npos) << out.message;
    }
}

TEST(LevelPreviewOptions, TheWholeRoadFitsTheFrame) {
    struct ViewCase {
        float length, width, aspect;
    };
    // In a 9:16 frame a 5 by 30 road is governed by its width: 30 / 0.5625 needs about 53 units of
    // visible length. In the other cases the length governs.
    for (ViewCase c : {ViewCase{300.f, 10.f, 9.f / 16.f}, ViewCase{40.f, 10.f, 9.f / 16.f},
                       ViewCase{5.f, 30.f, 9.f / 16.f}, ViewCase{300.f, 10.f, 16.f / 9.f}}) {
        const tumbleguard::LevelPreviewView v = tumbleguard::LevelPreviewViewFor(c.length, c.width, c.aspect);
        // The constant turns degrees into radians. Height times this tangent is half the ground
        // seen along the road, and the aspect scales that to the width.
        const float halfTan = std::tan(v.fieldOfView * 0.5f * 0.017453292f);
        EXPECT_FLOAT_EQ(v.centerZ, c.length * 0.5f);
        // These two bounds keep both sides in frame, but a camera far too high would pass them
        // too, so the ratio check after them caps the height.
        EXPECT_GE(2.f * v.height * halfTan, c.length) << c.length;
        EXPECT_GE(2.f * v.height * halfTan * c.aspect, c.width) << c.width;
        // Snug: the longer side nearly fills its direction of the frame.
        EXPECT_LT(
            std::min(2.f * v.height * halfTan / c.length, 2.f * v.height * halfTan * c.aspect / c.width),
            1.2f);
    }
}

TEST_F(GameSceneTest, ThePreviewBuildsTheChosenLevelsRoadUnderAnOverheadCamera) {
    std::string error;
    EXPECT_FALSE(tumbleguard::PrepareLevelPreview(0, &error));
    const auto& data = *tumbleguard::CurrentGameData();
    const int count = static_cast<int>(data.levels.size());
    EXPECT_FALSE(tumbleguard::PrepareLevelPreview(count + 1, &error));
    EXPECT_EQ(error, "--preview-level: no level " + std::to_string(count + 1) + "; levels.json has 1 to " +
                         std::to_string(count));
    // Level 2 is preferred because a preview that ignored the choice and built the first level
    // would then show.
    const int level = count >= 2 ? 2 : 1;
    ASSERT_TRUE(tumbleguard::PrepareLevelPreview(level, &error)) << error;
    // Set after preparing and before loading, so a write made while the scene builds is caught.
    // The later read defaults to -1, which tells a lost key from an untouched 0.
    engine::PlayerPrefs::SetInt("LEVEL", 0);
    engine::SceneManager::LoadSceneNow(tumbleguard::kLevelPreviewBuildIndex);
    Frames(2);
    // Levels are numbered from 1 but stored from 0, so level 2 is levels[1].
    const auto& spec = data.levels[static_cast<size_t>(level - 1)];
    EXPECT_EQ(engine::FindObjectsOfType<Quillo::RoadChunk>().size(), spec.chunks.size() + 1)
        << "its chunks and the finish";
    auto cameras = engine::FindObjectsOfType<engine::Camera>();
    ASSERT_EQ(cameras.size(), 1u);
    const glm::vec3 forward = cameras[0]->transform()->forward();
    EXPECT_NEAR(forward.y, -1.f, 1e-4f);
    // LevelLength leaves out the finish piece, so it is added before halving to find the middle of
    // the road.
    const float length = data.LevelLength(spec) + data.finish.length;
    EXPECT_NEAR(cameras[0]->transform()->position().z, length * 0.5f, 1e-3f);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL", -1), 0) << "saved progress untouched";
    EXPECT_EQ(Squad(), nullptr);
    // Seen from above, every gate reads alike and the stairs show with the rest of the road.
    const std::vector<Door*> gates = engine::FindObjectsOfType<Door>();
    // Without this the loop would pass on a scene with no gates.
    ASSERT_FALSE(gates.empty());
    for (const Door* gate : gates) {
        // The w component is alpha, so 1 means a fully opaque label.
        EXPECT_FLOAT_EQ(gate->leftDoorText->color.w, 1.f);
        EXPECT_FLOAT_EQ(gate->rightDoorText->color.w, 1.f);
    }
    const EndStairsBonus* stairs = engine::FindObjectOfType<EndStairsBonus>();
    ASSERT_NE(stairs, nullptr);
    EXPECT_TRUE(stairs->revealed());
}

}  // namespace
}  // namespace scenetest
