// Which batches cast, receive and get blob shadows, where the blob discs lie, and how the sun's
// shadow map is fitted to the camera.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "EngineFixture.h"
#include "platform/render/BlobShadows.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/ShadowFit.h"

using namespace engine;

namespace {

// Renderers are added with chosen materials and the collected batches are read for their shadow
// flags. No frame is drawn for this: Collect alone has to decide who casts, receives and gets a
// blob.
class ShadowsTest : public EngineTest {
  protected:
    std::shared_ptr<Mesh> box = Mesh::Box();

    static std::shared_ptr<Material> MakeMaterial(const char* shader, bool blob = false) {
        auto m = std::make_shared<Material>(shader);
        m->SetBlobShadow(blob);
        return m;
    }
    MeshRenderer* AddRenderer(glm::vec3 at, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                              glm::vec3 scale = glm::vec3(1.f)) {
        GameObject* go = GameObject::Create("R");
        go->transform()->SetPosition(at);
        go->transform()->SetLocalScale(scale);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->sharedMaterial = std::move(mat);
        return r;
    }
    // One static frame serves all calls, so batch pointers and references taken from it hold only
    // until the next collection.
    static const RenderFrame& Collected() {
        static RenderFrame frame;
        RenderWorld::Collect(frame);
        return frame;
    }
    // Matching by family instead of by pointer also finds batches whose material is a recoloured
    // copy. It returns the first match, or null if the family was not collected.
    static const RenderBatch* BatchOf(const RenderFrame& f, const Material* m) {
        for (const RenderBatch& b : f.batches)
            if (b.material->family() == m->family()) return &b;
        return nullptr;
    }
};

TEST_F(ShadowsTest, ACrowdIsOneBlobShadowedBatchAndCastsNoSunShadow) {
    auto squad = MakeMaterial("lit", true);
    std::vector<MeshRenderer*> runners;
    for (int i = 0; i < 500; ++i)
        runners.push_back(AddRenderer({float(i % 25), 0, float(i / 25)}, box, squad));
    // Recoloured runners stay in the crowd's batch, and so under its one blob draw.
    for (int i = 0; i < 500; i += 7) runners[size_t(i)]->material()->SetColor({1, 0, 0, 1});
    // Same shader and flag as the squad, but a material of its own, so the enemies form a second
    // blob batch.
    auto enemies = MakeMaterial("lit", true);
    for (int i = 0; i < 40; ++i) AddRenderer({float(i), 0, 50}, box, enemies);
    auto post = MakeMaterial("lit");
    AddRenderer({0, 1, 10}, box, post);

    const RenderFrame& f = Collected();
    int blobBatches = 0;
    for (const RenderBatch& b : f.batches) blobBatches += b.blobShadow ? 1 : 0;
    EXPECT_EQ(blobBatches, 2);
    const RenderBatch* crowd = BatchOf(f, squad.get());
    ASSERT_NE(crowd, nullptr);
    EXPECT_EQ(crowd->instanceCount, 500u);
    EXPECT_TRUE(crowd->blobShadow);
    EXPECT_FALSE(crowd->castsShadow);
    EXPECT_FALSE(crowd->receivesShadow);
    // Discs are counted per instance, 500 + 40, whereas casters are counted per batch, and the
    // post's is the only one.
    EXPECT_EQ(f.stats.blobShadows, 540);
    EXPECT_EQ(f.stats.shadowCasterBatches, 1);
    EXPECT_TRUE(BatchOf(f, post.get())->castsShadow);
}

TEST_F(ShadowsTest, CastersAreOpaqueLitBatchesThatAllowIt) {
    struct Case {
        const char* what;
        const char* shader;
        // After the shader come two settings, blob and optOut, then the two expected flags. A blob
        // shadow rules out both casting and receiving, while opting out of casting leaves
        // receiving on.
        bool blob, optOut, casts, receives;
    } cases[] = {
        {"lit", "lit", false, false, true, true},
        {"unknown shader, drawn lit", "toon", false, false, true, true},
        {"unlit (stripes, clouds)", "unlit", false, false, false, false},
        {"transparent (gate panels)", "transparent", false, false, false, false},
        {"blob-shadowed crowd", "lit", true, false, false, false},
        {"lit but opted out of casting", "lit", false, true, false, true},
    };
    for (const Case& c : cases) {
        // Each case needs an empty scene, or batches of earlier cases would break the count of
        // one.
        Engine::ResetForTests();
        auto m = MakeMaterial(c.shader, c.blob);
        m->SetCastsShadows(!c.optOut);
        AddRenderer({0, 0, 0}, box, m);
        const RenderFrame& f = Collected();
        ASSERT_EQ(f.batches.size(), 1u) << c.what;
        EXPECT_EQ(f.batches[0].castsShadow, c.casts) << c.what;
        EXPECT_EQ(f.batches[0].receivesShadow, c.receives) << c.what;
        EXPECT_EQ(f.stats.shadowCasterBatches, c.casts ? 1 : 0) << c.what;
    }
}

TEST_F(ShadowsTest, CopiesOfABlobShadowedMaterialKeepTheFlag) {
    auto squad = MakeMaterial("lit", true);
    auto copy = squad->Clone();
    EXPECT_TRUE(copy->blobShadow());
    EXPECT_EQ(copy->family(), squad->family());
    // Up to here the copy shares the family. Changing the flag moves it to another one, and the
    // original keeps its own flag.
    copy->SetBlobShadow(false);
    EXPECT_NE(copy->family(), squad->family());
    EXPECT_TRUE(squad->blobShadow());
}

TEST_F(ShadowsTest, BlobDiscsLieUnderTheFeetAsWideAsTheFootprint) {
    // A figure-like mesh whose feet are at its origin: 0.6 wide, 0.3 deep, 1 tall.
    auto figure = std::make_shared<Mesh>("Figure");
    std::vector<Vertex> v = {{{-0.3f, 0.f, -0.15f}}, {{0.3f, 0.f, 0.15f}}, {{0.f, 1.f, 0.f}}};
    ASSERT_TRUE(figure->SetData(v, {0, 1, 2}));
    auto squad = MakeMaterial("lit", true);
    AddRenderer({2, 0, 5}, figure, squad);
    AddRenderer({-1, 3, 7}, figure, squad, glm::vec3(2.f));  // on a stair, twice the size
    AddRenderer({0, 1, 0}, box, MakeMaterial("lit"));        // no disc under a gate post

    std::vector<glm::vec4> discs;
    BlobShadows::Gather(Collected(), discs);
    ASSERT_EQ(discs.size(), 2u);
    // The radius is half the wider side of the footprint, 0.3, times the scale factor; the depth
    // of 0.3 would give only half as much. Discs hold the centre in x, y, z and the radius in w.
    const float r = 0.5f * 0.6f * BlobShadows::kFootprintScale;
    EXPECT_NEAR(discs[0].x, 2.f, 1e-5f);
    EXPECT_NEAR(discs[0].y, 0.f, 1e-5f);
    EXPECT_NEAR(discs[0].z, 5.f, 1e-5f);
    EXPECT_NEAR(discs[0].w, r, 1e-5f);
    // The second disc lies at the height of its figure's feet, y = 3, not on the ground, and the
    // object's scale of 2 doubles its radius.
    EXPECT_NEAR(discs[1].y, 3.f, 1e-5f);
    EXPECT_NEAR(discs[1].w, 2.f * r, 1e-5f);

    // The vector still holds two discs, so an empty frame shows that Gather clears it first.
    BlobShadows::Gather(RenderFrame{}, discs);
    EXPECT_TRUE(discs.empty());
}

class ShadowFitTest : public ::testing::Test {
  protected:
    // The game's follow camera: behind and above, looking down the road (+z).
    static glm::mat4 View(glm::vec3 eye) {
        // Looking 0.45 down for every 1 ahead tilts the view about 24 degrees below the horizon.
        return glm::lookAtLH(eye, eye + glm::vec3(0.f, -0.45f, 1.f), glm::vec3(0.f, 1.f, 0.f));
    }
    static glm::mat4 Projection() {
        return glm::perspectiveLH_NO(glm::radians(60.f), 9.f / 16.f, 0.3f, 1000.f);
    }
    // Maps a world point to clip space and divides by w; what the map covers comes out between -1
    // and 1 on each axis.
    static glm::vec3 ToMap(const ShadowFitResult& fit, glm::vec3 world) {
        const glm::vec4 c = fit.viewProj * glm::vec4(world, 1.f);
        return glm::vec3(c) / c.w;
    }
    static bool Inside(glm::vec3 p) { return glm::all(glm::lessThanEqual(glm::abs(p), glm::vec3(1.f))); }

    // This is the way the light travels, down and forward, so subtracting it from a point moves
    // towards the sun.
    const glm::vec3 sun = glm::normalize(glm::vec3(0.35f, -1.f, 0.45f));
};

TEST_F(ShadowFitTest, TheRoadTheCameraSeesAndItsCastersAreInTheMap) {
    const glm::vec3 eye(0.f, 8.f, -9.f);
    // The farthest point checked, z = 50, is about 60 units from the eye and so within the
    // distance of 70.
    const ShadowFitResult fit = ShadowFit::Fit(View(eye), Projection(), sun, 70.f, 2048);
    ASSERT_GT(fit.texel, 0.f);
    // Ground points in view up to the distance, and the tops of tall things standing on them.
    for (float z : {0.f, 10.f, 30.f, 50.f})
        for (float x : {-4.f, 0.f, 4.f}) {
            EXPECT_TRUE(Inside(ToMap(fit, {x, 0.f, z}))) << x << "," << z;
            EXPECT_TRUE(Inside(ToMap(fit, {x, 6.f, z}))) << "top at " << x << "," << z;
        }
    // A caster nearer the sun projects nearer in the map's depth than the ground it shades.
    EXPECT_LT(ToMap(fit, glm::vec3(0.f, 0.f, 20.f) - sun * 3.f).z, ToMap(fit, {0.f, 0.f, 20.f}).z);
    // What lies far past the distance is not paid for with resolution.
    EXPECT_FALSE(Inside(ToMap(fit, {0.f, 0.f, 400.f})));
}

TEST_F(ShadowFitTest, MovingTheCameraMovesTheMapByWholeTexels) {
    // Edges do not crawl: a world point keeps its place within its texel as the camera runs on.
    const ShadowFitResult a = ShadowFit::Fit(View({0.f, 8.f, -9.f}), Projection(), sun, 70.f, 2048);
    for (float step : {0.013f, 0.37f, 5.f, 41.3f}) {
        const ShadowFitResult b =
            ShadowFit::Fit(View({0.3f * step, 8.f, -9.f + step}), Projection(), sun, 70.f, 2048);
        // Shifts can only be counted in whole texels if both maps have texels of the same size.
        ASSERT_FLOAT_EQ(a.texel, b.texel) << step;
        const glm::vec3 p(1.f, 0.f, 20.f + step);
        // Turns -1..1 into texels, so 0 becomes 1024. The same world point goes through both maps,
        // and only the difference counts.
        const glm::vec2 ta = (glm::vec2(ToMap(a, p)) * 0.5f + 0.5f) * 2048.f;
        const glm::vec2 tb = (glm::vec2(ToMap(b, p)) * 0.5f + 0.5f) * 2048.f;
        const glm::vec2 shift = tb - ta;
        // The shift may be any whole number; what is limited is its distance from the nearest one,
        // at 0.02 texel for rounding errors.
        EXPECT_NEAR(shift.x, std::round(shift.x), 2e-2f) << step;
        EXPECT_NEAR(shift.y, std::round(shift.y), 2e-2f) << step;
    }
}

TEST_F(ShadowFitTest, DegenerateInputsStillGiveAFiniteMap) {
    struct Case {
        const char* what;
        glm::vec3 light;
        float distance;
    } cases[] = {
        {"straight down", {0.f, -1.f, 0.f}, 70.f},
        {"no direction", {0.f, 0.f, 0.f}, 70.f},
        {"zero distance", {0.35f, -1.f, 0.45f}, 0.f},
        {"endless distance", {0.35f, -1.f, 0.45f}, INFINITY},
    };
    for (const Case& c : cases) {
        const ShadowFitResult fit =
            ShadowFit::Fit(View({0.f, 8.f, -9.f}), Projection(), c.light, c.distance, 2048);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(fit.viewProj[i][j])) << c.what;
        // A finite matrix alone is not enough: the texel size must stay positive too, even for a
        // distance of zero.
        EXPECT_GT(fit.texel, 0.f) << c.what;
    }
}

}  // namespace
