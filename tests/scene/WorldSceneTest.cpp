// The game scene dresses the saved level in its palette: sky, fog and background meet at the
// horizon colour, the ground takes the palette's colour, and the scenery has no colliders.
#include <vector>

#include "GameSceneFixture.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"

namespace scenetest {
namespace {

class WorldSceneTest : public GameSceneTest {
  protected:
    // The render settings are process-wide; leave them as other tests expect.
    void TearDown() override {
        engine::RenderSettings::Reset();
        GameSceneTest::TearDown();
    }
};

TEST_F(WorldSceneTest, SavedLevelGetsItsPaletteAndCollisionFreeScenery) {
    const tumbleguard::LevelData& data = *tumbleguard::CurrentGameData();
    const int designed = static_cast<int>(data.levels.size());
    for (int level : std::vector<int>{0, 3, 6, designed - 1, designed + 2}) {
        engine::Engine::ResetForTests();
        Quillo::UIManager::ResetStatics();
        engine::PlayerPrefs::SetInt("LEVEL", level);
        Build();
        const tumbleguard::PaletteSpec& palette = data.PaletteForLevel(level);
        const glm::vec4 horizon(palette.horizon, 1.f);
        EXPECT_EQ(engine::RenderSettings::skyTopColor, glm::vec4(palette.sky, 1.f)) << level;
        EXPECT_EQ(engine::RenderSettings::skyBottomColor, horizon) << level;
        EXPECT_EQ(engine::RenderSettings::fogColor, horizon) << level;
        ASSERT_TRUE(Named("MainCamera"));
        EXPECT_EQ(Named("MainCamera")->GetComponent<engine::Camera>()->backgroundColor, horizon);

        engine::GameObject* ground = Named("GroundPlane");
        ASSERT_TRUE(ground);
        EXPECT_EQ(ground->GetComponent<engine::MeshRenderer>()->sharedMaterial->color(),
                  glm::vec4(palette.ground, 1.f))
            << level;

        engine::GameObject* scenery = Named("Scenery");
        ASSERT_TRUE(scenery) << level;
        EXPECT_GT(scenery->transform()->childCount(), 10) << level;
        EXPECT_TRUE(scenery->GetComponentsInChildren<engine::Collider>(true).empty()) << level;
    }
}

}  // namespace
}  // namespace scenetest
