// Frame collection: one instanced batch per (mesh, shader, material family), only live
// renderers drawn, per-instance colours from material copies, and a steady scene reusing memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineFixture.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderBackend.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"

using namespace engine;

namespace {

// Tests here put renderers into the scene with AddRenderer, then check the frame that Collected
// gathers from it. Those about the backend or about several frames run Frames instead, and read
// RenderWorld::stats, RenderWorld::lastFrame or Null.
class RenderWorldTest : public EngineTest {
  protected:
    std::shared_ptr<Mesh> box = Mesh::Box();
    std::shared_ptr<Material> red = MakeMaterial({1, 0, 0, 1});

    // Each call makes a new material, so two calls with the same colour still give materials that
    // batch apart.
    static std::shared_ptr<Material> MakeMaterial(glm::vec4 color, const char* shader = "lit") {
        auto m = std::make_shared<Material>(shader);
        m->SetColor(color);
        return m;
    }
    // The x position doubles as the renderer's name: tests find it again in model[3].x instead of
    // relying on the order of instances. Mesh and material may be null.
    MeshRenderer* AddRenderer(glm::vec3 at, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                              Transform* parent = nullptr) {
        GameObject* go = GameObject::Create("R", parent);
        go->transform()->SetPosition(at);
        auto* r = go->AddComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->sharedMaterial = std::move(mat);
        return r;
    }
    // The frame is static, so a second call overwrites what an earlier reference shows. Finish
    // reading one collection before asking for the next. As it also outlives each test, Collect
    // has to replace the old contents, not add to them.
    static const RenderFrame& Collected() {
        static RenderFrame frame;
        RenderWorld::Collect(frame);
        return frame;
    }
    // A cast to a reference throws if another kind of backend is installed, so the test fails
    // there instead of reading the wrong object.
    static NullRenderBackend& Null() { return dynamic_cast<NullRenderBackend&>(RenderWorld::backend()); }
};

TEST_F(RenderWorldTest, CrowdSharingMeshAndMaterialIsOneBatch) {
    // Integer division makes rows of 40: i = 999 lands at x = 39, z = 24, so the 1000 renderers
    // fill 40 x 25 distinct places.
    for (int i = 0; i < 1000; ++i) AddRenderer({float(i % 40), 0, float(i / 40)}, box, red);
    const RenderFrame& f = Collected();
    ASSERT_EQ(f.batches.size(), 1u);
    EXPECT_EQ(f.batches[0].instanceCount, 1000u);
    EXPECT_EQ(f.batches[0].firstInstance, 0u);
    EXPECT_EQ(f.batches[0].mesh, box.get());
    EXPECT_EQ(f.stats.instances, 1000);
    // A box has six faces of two triangles each, counted once per instance.
    EXPECT_EQ(f.stats.triangles, 12 * 1000);
    // Every renderer appears once, at its own place.
    std::vector<std::pair<float, float>> seen;
    // glm matrices are stored by column, and column 3 holds the translation.
    for (const RenderInstance& inst : f.instances) seen.emplace_back(inst.model[3].x, inst.model[3].z);
    std::sort(seen.begin(), seen.end());
    // unique only compares neighbours, hence the sort before it. It returns the end only if no
    // place occurs twice.
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen.front(), std::make_pair(0.f, 0.f));
    EXPECT_EQ(seen.back(), std::make_pair(39.f, 24.f));
}

TEST_F(RenderWorldTest, OnlyEnabledRenderersOnActiveObjectsAreDrawn) {
    GameObject* parent = GameObject::Create("Parent");
    MeshRenderer* plain = AddRenderer({0, 0, 0}, box, red);
    MeshRenderer* disabled = AddRenderer({1, 0, 0}, box, red);
    MeshRenderer* inactive = AddRenderer({2, 0, 0}, box, red);
    MeshRenderer* child = AddRenderer({3, 0, 0}, box, red, parent->transform());
    MeshRenderer* destroyed = AddRenderer({4, 0, 0}, box, red);
    // Four ways of not being drawn: the component is off, its own object is inactive, its parent
    // is inactive, or its object is destroyed. Only the plain renderer at x = 0 remains.
    disabled->SetEnabled(false);
    inactive->gameObject()->SetActive(false);
    parent->SetActive(false);
    // The pointer to this renderer must not be used from here on.
    DestroyImmediate(destroyed->gameObject());

    const RenderFrame& f = Collected();
    ASSERT_EQ(f.instances.size(), 1u);
    EXPECT_FLOAT_EQ(f.instances[0].model[3].x, 0.f);

    // Now the states are turned round: the three that were off come back and the plain one goes,
    // leaving 1, 2 and 3. The destroyed one at x = 4 must not return.
    disabled->SetEnabled(true);
    inactive->gameObject()->SetActive(true);
    parent->SetActive(true);
    plain->SetEnabled(false);
    std::vector<float> xs;
    for (const RenderInstance& i : Collected().instances) xs.push_back(i.model[3].x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3}));
    (void)child;
}

TEST_F(RenderWorldTest, RecolouredCopiesStayInTheBatchWithTheirOwnColours) {
    MeshRenderer* a = AddRenderer({0, 0, 0}, box, red);
    MeshRenderer* b = AddRenderer({1, 0, 0}, box, red);
    MeshRenderer* c = AddRenderer({2, 0, 0}, box, red);
    // material() gives the renderer a copy of its own, so red and the renderers still sharing it
    // keep their colour. The main colour travels with each instance, which is why the copy need
    // not leave the batch.
    b->material()->SetColor({0, 0, 1, 1});
    c->material()->SetColor({0, 1, 0, 1});

    const RenderFrame& f = Collected();
    ASSERT_EQ(f.batches.size(), 1u);
    ASSERT_EQ(f.instances.size(), 3u);
    for (const RenderInstance& inst : f.instances) {
        const float x = inst.model[3].x;
        const glm::vec4 want = x == 0.f   ? glm::vec4(1, 0, 0, 1)
                               : x == 1.f ? glm::vec4(0, 0, 1, 1)
                                          : glm::vec4(0, 1, 0, 1);
        EXPECT_EQ(inst.color, want) << "renderer at x=" << x;
    }
    EXPECT_EQ(red->color(), glm::vec4(1, 0, 0, 1));
    (void)a;
}

TEST_F(RenderWorldTest, BatchKeySeparatesMeshShaderAndDivergedMaterials) {
    // Each case alters one thing on the third of three otherwise equal renderers, and that alone
    // must move it to a second batch.
    struct Case {
        const char* what;
        std::function<void(RenderWorldTest&, MeshRenderer*)> change;
    };
    const Case cases[] = {
        {"another mesh", [](RenderWorldTest&, MeshRenderer* r) { r->mesh = Mesh::Sphere(); }},
        {"another material with the same look",
         [](RenderWorldTest& t, MeshRenderer* r) {
             // Shader and colour equal those of red, yet it is no copy of red: batches go by the
             // material's family, not by its look.
             r->sharedMaterial = MakeMaterial({1, 0, 0, 1});
         }},
        {"a copy with a float changed",
         [](RenderWorldTest&, MeshRenderer* r) { r->material()->SetFloat("_Gloss", 0.5f); }},
        {"a copy with another shader",
         [](RenderWorldTest&, MeshRenderer* r) { r->material()->SetShader("unlit"); }},
        {"a copy with a second colour changed",
         [](RenderWorldTest&, MeshRenderer* r) {
             // Unlike the main colour, a named second colour is not carried per instance, so a
             // copy that changes it can't share the draw.
             r->material()->SetColor("_RimColor", {1, 1, 1, 1});
         }},
        {"a copy asking for a blob shadow",
         [](RenderWorldTest&, MeshRenderer* r) { r->material()->SetBlobShadow(true); }},
        {"a copy casting no sun shadow",
         [](RenderWorldTest&, MeshRenderer* r) { r->material()->SetCastsShadows(false); }},
    };
    for (const Case& c : cases) {
        // Without the reset, renderers of earlier cases would still be in the scene and the counts
        // of 2 batches and 3 instances would not hold.
        Engine::ResetForTests();
        red = MakeMaterial({1, 0, 0, 1});
        AddRenderer({0, 0, 0}, box, red);
        AddRenderer({1, 0, 0}, box, red);
        MeshRenderer* odd = AddRenderer({2, 0, 0}, box, red);
        c.change(*this, odd);
        const RenderFrame& f = Collected();
        ASSERT_EQ(f.batches.size(), 2u) << c.what;
        // Only the sum is checked, since the test does not fix whether the pair or the odd one
        // comes first.
        EXPECT_EQ(f.batches[0].instanceCount + f.batches[1].instanceCount, 3u) << c.what;
    }
}

TEST_F(RenderWorldTest, TransparentBatchesComeAfterOpaqueOnesAndRangesTile) {
    auto glass = MakeMaterial({0, 0, 1, 0.5f}, "transparent");
    auto sphere = Mesh::Sphere();
    // Two meshes and two materials give four keys. Glass is added first and mixed with red, so the
    // order checked below can't come from the order of adding.
    AddRenderer({0, 0, 0}, box, glass);
    AddRenderer({1, 0, 0}, box, red);
    AddRenderer({2, 0, 0}, sphere, glass);
    AddRenderer({3, 0, 0}, box, red);
    AddRenderer({4, 0, 0}, sphere, red);
    const RenderFrame& f = Collected();
    ASSERT_EQ(f.batches.size(), 4u);
    EXPECT_FALSE(f.batches[0].transparent);
    EXPECT_FALSE(f.batches[1].transparent);
    EXPECT_TRUE(f.batches[2].transparent);
    EXPECT_TRUE(f.batches[3].transparent);
    // next is where the coming batch has to start. Batches of 2, 1, 1 and 1 instances cover 0 to 4
    // with no gap or overlap, and next ends at 5, the size of the instance array.
    uint32_t next = 0;
    for (const RenderBatch& b : f.batches) {
        EXPECT_EQ(b.firstInstance, next);
        // No renderer here has a recoloured copy, so an instance whose colour differs from its
        // batch's material must belong to another batch.
        for (uint32_t i = b.firstInstance; i < b.firstInstance + b.instanceCount; ++i)
            EXPECT_EQ(f.instances[i].color, b.material->color()) << "instance " << i << " outside its batch";
        next += b.instanceCount;
    }
    EXPECT_EQ(next, f.instances.size());
}

TEST_F(RenderWorldTest, ManyDistinctBatchesAllKeptApart) {
    // More keys than the lookup table starts with, so it has to grow mid-collection.
    std::vector<std::shared_ptr<Mesh>> meshes;
    // Each plane is a separate mesh, and all share red, so the mesh alone tells the 300 keys
    // apart.
    for (int i = 0; i < 300; ++i) meshes.push_back(Mesh::Plane(1.f + float(i), 1.f));
    // The second round looks up every key again after all 300 are in. A key lost while the table
    // grew would open a second batch and push the count past 300.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 300; ++i) AddRenderer({float(i), float(round), 0}, meshes[size_t(i)], red);
    const RenderFrame& f = Collected();
    ASSERT_EQ(f.batches.size(), 300u);
    for (const RenderBatch& b : f.batches) EXPECT_EQ(b.instanceCount, 2u);
}

TEST_F(RenderWorldTest, RenderersWithNothingToDrawAreSkipped) {
    // The first three lack a mesh, a material and any geometry in turn. Only the renderer at x = 3
    // may count.
    AddRenderer({0, 0, 0}, nullptr, red);
    AddRenderer({1, 0, 0}, box, nullptr);
    AddRenderer({2, 0, 0}, std::make_shared<Mesh>("empty"), red);
    AddRenderer({3, 0, 0}, box, red);
    const RenderFrame& f = Collected();
    EXPECT_EQ(f.stats.batches, 1);
    EXPECT_EQ(f.stats.instances, 1);
}

TEST_F(RenderWorldTest, NullBackendCountsEveryFrame) {
    AddRenderer({0, 0, 0}, box, red);
    AddRenderer({1, 0, 0}, Mesh::Sphere(), red);
    // Two meshes make two batches a frame, so five frames add up to 10, while lastStats covers
    // just the last frame and stays at 2 instances.
    Frames(5);
    EXPECT_EQ(Null().frames(), 5);
    EXPECT_EQ(Null().totalBatches(), 10);
    EXPECT_EQ(Null().lastStats().instances, 2);
    EXPECT_EQ(RenderWorld::stats().batches, 2);
}

// The headless game's backend: nothing reads its frames, so none is collected or drawn.
TEST_F(RenderWorldTest, DiscardingBackendSkipsCollection) {
    // There is something to draw, so the zeros below come from the backend's mode and not from an
    // empty scene.
    AddRenderer({0, 0, 0}, box, red);
    RenderWorld::SetBackend(std::make_unique<NullRenderBackend>(NullRenderBackend::Mode::Discard));
    Frames(3);
    EXPECT_EQ(Null().frames(), 0);
    EXPECT_EQ(RenderWorld::stats().instances, 0);
    // Passing null puts back a backend that frames are collected for: one more frame and the
    // renderer is counted.
    RenderWorld::SetBackend(nullptr);
    Frames(1);
    EXPECT_EQ(RenderWorld::stats().instances, 1);
}

TEST_F(RenderWorldTest, SteadySceneReusesFrameMemory) {
    for (int i = 0; i < 200; ++i) AddRenderer({float(i), 0, 0}, i % 2 ? box : Mesh::Sphere(), red);
    // The first frames let the arrays grow to the size this scene needs; only then are their
    // addresses worth noting.
    Frames(3);
    const RenderFrame& f = RenderWorld::lastFrame();
    const RenderInstance* instances = f.instances.data();
    const RenderBatch* batches = f.batches.data();
    // f refers to RenderWorld's own frame, so data() below gives the current address. An unchanged
    // one means that ten more frames did not reallocate.
    Frames(10);
    EXPECT_EQ(f.instances.data(), instances);
    EXPECT_EQ(f.batches.data(), batches);
}

TEST_F(RenderWorldTest, FrameCarriesViewsLightsEnvironmentAndPose) {
    GameObject* camGo = GameObject::Create("Cam");
    // The camera with the greater depth is created first, so the order of views must come from
    // depth: -1 before 5.
    auto* second = GameObject::Create("Overlay")->AddComponent<Camera>();
    second->depth = 5;
    auto* cam = camGo->AddComponent<Camera>();
    cam->depth = -1;
    cam->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, 0, 0});
    auto* light = sun->AddComponent<Light>();
    light->intensity = 1.5f;
    RenderSettings::fog = true;
    RenderSettings::fogEndDistance = 42.f;

    // The content names the parameter its figures move by; the engine knows no name of its own.
    RenderWorld::SetPoseParameter("Gait");
    GameObject* runner = GameObject::Create("Runner");
    auto* anim = runner->AddComponent<Animator>();
    anim->SetInteger("Gait", 2);
    // A second parameter with another value: pose.x has to be 2 from Gait, not 3 from State.
    anim->SetInteger("State", 3);
    // The Animator sits on the parent, not on the renderer's own object, so the pose has to be
    // found up the hierarchy. The next renderer has no Animator above it and must get an all-zero
    // pose.
    AddRenderer({0, 0, 0}, box, red, runner->transform());
    AddRenderer({5, 0, 0}, box, red);
    Frames(1);

    const RenderFrame& f = RenderWorld::lastFrame();
    ASSERT_EQ(f.views.size(), 2u);
    EXPECT_EQ(f.views[0].camera, cam);
    EXPECT_EQ(f.views[0].camera, Camera::main());
    EXPECT_EQ(f.views[0].backgroundColor, cam->backgroundColor);
    ASSERT_EQ(f.lights.size(), 1u);
    EXPECT_NEAR(glm::length(f.lights[0].direction - sun->transform()->forward()), 0.f, 1e-6f);
    EXPECT_FLOAT_EQ(f.lights[0].intensity, 1.5f);
    EXPECT_TRUE(f.environment.fog);
    EXPECT_FLOAT_EQ(f.environment.fogEnd, 42.f);
    for (const RenderInstance& inst : f.instances) {
        if (inst.model[3].x == 0.f) {
            EXPECT_EQ(inst.pose.x, 2.f);
            EXPECT_EQ(inst.pose.w, 1.f);
            EXPECT_GT(inst.pose.y, 0.f);
        } else {
            EXPECT_EQ(inst.pose, glm::vec4(0.f));
        }
    }
}

TEST_F(RenderWorldTest, TextsListedWhenLiveAndNotEmpty) {
    auto* label = GameObject::Create("Gate")->AddComponent<Text3D>();
    label->text = "+20";
    label->transform()->SetPosition({1, 2, 3});
    // This one is live but its text is left empty, while the next has text but is inactive. Each
    // fails one of the two conditions for being listed.
    GameObject::Create("Blank")->AddComponent<Text3D>();
    auto* hidden = GameObject::Create("Hidden")->AddComponent<Text3D>();
    hidden->text = "x3";
    hidden->gameObject()->SetActive(false);
    const RenderFrame& f = Collected();
    ASSERT_EQ(f.texts.size(), 1u);
    EXPECT_EQ(f.texts[0].text, "+20");
    EXPECT_EQ(f.texts[0].position, glm::vec3(1, 2, 3));
    EXPECT_TRUE(f.texts[0].faceCamera);
}

}  // namespace
