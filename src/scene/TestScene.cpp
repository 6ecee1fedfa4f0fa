// The 3D half of the test scene and its registration.
#include "scene/TestScene.h"

#include <memory>

#include "platform/core/Engine.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Text3D.h"
#include "scene/RunnerFigure.h"
#include "scene/UiParts.h"

namespace tumbleguard {
namespace {

// Builds a small fixed 3D scene out of simple meshes, runners, a text label and particles, then
// calls the UI half to finish it. BuildTestScene first sets the global render settings, then
// creates the camera, the light and the objects, most of the meshes through one helper that places
// a renderer with a given material. RegisterTestScene registers the sprites and hands the builder
// to the scene registry under the test scene's index. Positions, colours and animation times are
// constants, so the starting layout is the same on each build.
engine::MeshRenderer* TestSceneThing(const char* name, const char* mesh,
                                     std::shared_ptr<engine::Material> material, glm::vec3 position) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(position);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = engine::MeshLibrary::Find(mesh);
    r->sharedMaterial = std::move(material);
    return r;
}

void BuildTestScene() {
    const auto& bg = TestSceneLook::background;
    // A sky gradient or fog would alter the flat background colour that the screenshot check looks
    // for.
    engine::RenderSettings::skyGradient = false;
    engine::RenderSettings::fog = false;
    engine::RenderSettings::ambientColor = {0.5f, 0.5f, 0.55f, 1.f};
    // This is the same parameter the runners' animators set below; the two must agree for a
    // runner's state to reach its drawn pose.
    engine::RenderWorld::SetPoseParameter(kRunnerStateParameter);

    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->transform()->SetPosition({0.f, 4.f, -7.f});
    cam->transform()->LookAt({0.f, 0.6f, 1.f});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->backgroundColor = {bg[0], bg[1], bg[2], 1.f};
    camera->fieldOfView = 50.f;

    engine::GameObject* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50.f, -30.f, 0.f});
    sun->AddComponent<engine::Light>();

    auto road = std::make_shared<engine::Material>("lit", "Road");
    road->SetColor({0.82f, 0.86f, 0.92f, 1.f});
    // With a unit box mesh, a thickness of 0.2 centred at -0.1 puts the road's top at y = 0, where
    // the runners stand. The box (0.75 for 1.5 high) and the gate (1.2 for 2.4 high) rest on it by
    // the same rule.
    TestSceneThing("Road", "Box", road, {0.f, -0.1f, 4.f})->transform()->SetLocalScale({10.f, 0.2f, 20.f});

    auto boxMat = std::make_shared<engine::Material>("lit", "Box");
    boxMat->SetColor({0.95f, 0.45f, 0.2f, 1.f});
    engine::MeshRenderer* box = TestSceneThing("Box", "Box", boxMat, {1.8f, 0.75f, 1.5f});
    box->transform()->SetLocalScale(glm::vec3(1.5f));
    box->transform()->SetEulerAngles({0.f, 30.f, 0.f});

    auto panel = std::make_shared<engine::Material>("transparent", "Gate");
    panel->SetColor({0.3f, 0.6f, 1.f, 0.45f});
    TestSceneThing("Gate", "Box", panel, {-1.6f, 1.2f, 5.f})->transform()->SetLocalScale({2.6f, 2.4f, 0.1f});
    engine::GameObject* label = engine::GameObject::Create("GateLabel");
    // The gate's near face is at 5 - 0.05 = 4.95, so z = 4.9 keeps the text just in front of it as
    // seen from the camera.
    label->transform()->SetPosition({-1.6f, 1.4f, 4.9f});
    auto* text = label->AddComponent<engine::Text3D>();
    text->text = "+20";
    text->fontSize = 0.6f;

    // Runners, the game's figure: one batch however many there are.
    auto squad = std::make_shared<engine::Material>("lit", "Squad");
    squad->SetColor({0.2f, 0.55f, 1.f, 1.f});
    for (int i = 0; i < 12; ++i) {
        // Three rows of four: i % 4 picks the column and the whole-number i / 4 the row. Runner 7
        // is column 3, row 1, at x = -0.15 and z = 0.1.
        const glm::vec3 at{-1.8f + 0.55f * float(i % 4), 0.f, -0.5f + 0.6f * float(i / 4)};
        engine::MeshRenderer* r = TestSceneThing("Runner", kRunnerMeshName, squad, at);
        r->mesh = RunnerFigureMesh();
        auto* anim = r->gameObject()->AddComponent<engine::Animator>();
        // The first two rows get state 1 and the last row state 0, so both show in one picture.
        // The time offsets, from 0 to 1.43, keep the runners from moving in step.
        anim->SetInteger(kRunnerStateParameter, i < 8 ? 1 : 0);
        anim->SetTime(0.13f * float(i));
        r->animator = anim;
    }

    engine::GameObject* burst = engine::GameObject::Create("Confetti");
    burst->transform()->SetPosition({0.f, 2.5f, 6.f});
    auto* ps = burst->AddComponent<engine::ParticleSystem>();
    ps->startColor = {1.f, 0.85f, 0.2f, 1.f};
    ps->startSize = engine::ParticleRange(0.15f, 0.3f);
    ps->startSpeed = engine::ParticleRange(1.f, 3.f);
    ps->startLifetime = engine::ParticleRange(2.f, 3.f);
    ps->shape = engine::ParticleShape::Sphere;
    ps->rateOverTime = 40.f;

    BuildTestSceneUi();
}

}  // namespace

void RegisterTestScene() {
    RegisterUiSprites();
    engine::SceneRegistry::Register(kTestSceneBuildIndex, BuildTestScene);
}

}  // namespace tumbleguard
