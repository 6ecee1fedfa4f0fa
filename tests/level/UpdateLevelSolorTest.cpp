// Background colour band by saved level, and SetColor's out-of-range indices.
#include <gtest/gtest.h>

#include <climits>

#include "EngineFixture.h"
#include "level/UpdateLevelSolor.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

// No two bands share a colour, so a comparison against the wrong band fails.
const glm::vec4 kBandA{0.9f, 0.6f, 0.7f, 1.f};
const glm::vec4 kBandB{0.5f, 0.8f, 0.9f, 1.f};
const glm::vec4 kBandC{0.6f, 0.9f, 0.6f, 1.f};

// The gradient's lower end: the band lightened toward white by the component's default share.
glm::vec4 Horizon(const glm::vec4& band, float lighten = UpdateLevelSolor::kSkyHorizonLighten) {
    // Only red, green and blue are mixed; alpha stays the band's own. With lighten 0.5, kBandA
    // becomes (0.95, 0.8, 0.85, 1).
    return glm::vec4(glm::mix(glm::vec3(band), glm::vec3(1.f), lighten), band.w);
}

class UpdateLevelSolorTest : public EngineTest {
  protected:
    // The render settings are process-wide; leave them as other tests expect.
    void TearDown() override {
        engine::RenderSettings::Reset();
        EngineTest::TearDown();
    }
    // Call it after any engine reset and before the first frame: the component picks its colour
    // when it starts, so bands and camera must be in place by then. Each call also points the
    // fixture's camera at the new one.
    UpdateLevelSolor* MakeScenery() {
        camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
        auto* s = engine::GameObject::Create("Scenery")->AddComponent<UpdateLevelSolor>();
        s->bColorA = kBandA;
        s->bColorB = kBandB;
        s->bColorC = kBandC;
        s->mainCam = camera;
        return s;
    }
    engine::Camera* camera = nullptr;
};

// With stored false the LEVEL key is not written and savedLevel only labels a failure. The band is
// both the expected loadColor and the index into the colour table.
struct BandCase {
    int savedLevel;
    bool stored;
    int band;
};

TEST_F(UpdateLevelSolorTest, PicksTheBandOfTheSavedLevelAtStart) {
    // The pairs 19/20 and 39/40 straddle the band edges. A negative level falls into the first
    // band and a huge one stays in the last. The unstored case runs first, before this test has
    // written LEVEL.
    const BandCase cases[] = {{0, false, 0}, {0, true, 0},  {19, true, 0},      {20, true, 1}, {39, true, 1},
                              {40, true, 2}, {41, true, 2}, {INT_MAX, true, 2}, {-3, true, 0}};
    const glm::vec4 bands[] = {kBandA, kBandB, kBandC};
    for (const BandCase& c : cases) {
        engine::Engine::ResetForTests();
        if (c.stored) engine::PlayerPrefs::SetInt("LEVEL", c.savedLevel);
        UpdateLevelSolor* s = MakeScenery();
        EXPECT_EQ(s->loadColor, 2);  // constructor default until it starts
        Frames(1);
        EXPECT_EQ(s->loadColor, c.band) << "level " << c.savedLevel;
        EXPECT_EQ(camera->backgroundColor, bands[c.band]) << "level " << c.savedLevel;
        EXPECT_EQ(engine::RenderSettings::skyTopColor, bands[c.band]);
        // The fog ends in the sky's lower colour, so the far road melts into the horizon.
        EXPECT_EQ(engine::RenderSettings::fogColor, Horizon(bands[c.band]));
        EXPECT_EQ(engine::RenderSettings::fogColor, engine::RenderSettings::skyBottomColor);
    }
}

TEST_F(UpdateLevelSolorTest, OutOfRangeIndexLeavesEverythingAsItWas) {
    UpdateLevelSolor* s = MakeScenery();
    Frames(1);
    ASSERT_EQ(camera->backgroundColor, kBandA);
    for (int bad : {3, -1, INT_MIN, INT_MAX}) {
        s->SetColor(bad);
        EXPECT_EQ(camera->backgroundColor, kBandA) << bad;
        EXPECT_EQ(engine::RenderSettings::fogColor, Horizon(kBandA)) << bad;
    }
    // A valid index still repaints, so the unchanged colours above come from rejecting the bad
    // indices and not from a SetColor that does nothing.
    s->SetColor(2);
    EXPECT_EQ(camera->backgroundColor, kBandC);
}

TEST_F(UpdateLevelSolorTest, SkyGradientLightensTowardTheHorizonAndCanBeLeftAlone) {
    UpdateLevelSolor* s = MakeScenery();
    s->skyHorizonLighten = 0.5f;
    Frames(1);
    const glm::vec4 bottom = engine::RenderSettings::skyBottomColor;
    // Lightening by 0.5 is the average with white: red goes from 0.9 to 0.95 and blue from 0.7 to
    // 0.85.
    EXPECT_NEAR(bottom.x, (kBandA.x + 1.f) / 2.f, 1e-6f);
    EXPECT_NEAR(bottom.z, (kBandA.z + 1.f) / 2.f, 1e-6f);

    // With tinting off, SetColor repaints only the camera; the fog keeps band A's horizon from the
    // first frame, at the 0.5 share.
    s->tintRenderSettings = false;
    s->SetColor(1);
    EXPECT_EQ(camera->backgroundColor, kBandB);
    EXPECT_EQ(engine::RenderSettings::fogColor, Horizon(kBandA, 0.5f));
}

TEST_F(UpdateLevelSolorTest, MissingCameraIsHarmless) {
    // Built without MakeScenery so that no camera is assigned. Level 25 lies in the 20 to 39 band,
    // so only the second colour is needed, and the fog must still be painted.
    auto* s = engine::GameObject::Create("Scenery")->AddComponent<UpdateLevelSolor>();
    s->bColorB = kBandB;
    engine::PlayerPrefs::SetInt("LEVEL", 25);
    Frames(1);
    EXPECT_EQ(s->loadColor, 1);
    EXPECT_EQ(engine::RenderSettings::fogColor, Horizon(kBandB));
}

// The palette's sky wins over the bands: the fog, the gradient's foot and the background are
// the horizon, whatever level is saved.
TEST_F(UpdateLevelSolorTest, LevelSkyPaintsTheHorizonIntoFogAndBackground) {
    const SkyColors sky{{0.3f, 0.6f, 0.95f, 1.f}, {0.8f, 0.9f, 0.98f, 1.f}};
    // Level 45 would select the third band, so a band colour leaking through would differ from the
    // sky's.
    engine::PlayerPrefs::SetInt("LEVEL", 45);
    UpdateLevelSolor* s = MakeScenery();
    s->levelSky = sky;
    Frames(1);
    EXPECT_EQ(engine::RenderSettings::skyTopColor, sky.top);
    EXPECT_EQ(engine::RenderSettings::skyBottomColor, sky.horizon);
    EXPECT_EQ(engine::RenderSettings::fogColor, sky.horizon);
    // Unlike a band, which gives the background the same colour as the sky's top, a level sky
    // gives it the horizon.
    EXPECT_EQ(camera->backgroundColor, sky.horizon);
}

}  // namespace
