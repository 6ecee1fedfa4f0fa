// The world around the squad: light, fog, road, cameras, ground, sky and scenery.
#include "core/PlayerPrefsManager.h"
#include "game_flow/LevelSequence.h"
#include "game_flow/RoadManager.h"
#include "level/Sky.h"
#include "level/UpdateLevelSolor.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/CameraTargetGroup.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/PartBuilder.h"
#include "platform/render/RenderSettings.h"
#include "platform/storage/PlayerPrefs.h"
#include "scene/Layers.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/SceneTemplates.h"
#include "scene/SceneryBuilder.h"

namespace tumbleguard {
namespace {

float TuningF(const LevelData& data, const char* key) {
    return static_cast<float>(data.Tuning(key));
}

// The camera's position relative to the squad, and where it looks, from the tuning values.
void ApplyFollowTuning(engine::VirtualCamera* cam, const LevelData& data) {
    cam->followOffset = {0.f, TuningF(data, "cameraHeight"), -TuningF(data, "cameraDistance")};
    cam->lookAtOffset = {0.f, 0.f, TuningF(data, "cameraLookAhead")};
    cam->damping = TuningF(data, "cameraDamping");
    cam->fieldOfView = TuningF(data, "cameraFieldOfView");
}

glm::vec4 Opaque(const glm::vec3& color) {
    return glm::vec4(color, 1.f);
}

// The level the road manager builds: the saved one.
int SavedLevel() {
    return engine::PlayerPrefs::GetInt(Quillo::PlayerPrefsManager::LEVELKEY, 0);
}

}  // namespace

void BuildLighting(const LevelData& data) {
    const WorldLook look;
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles(look.sunEuler);
    auto* light = sun->AddComponent<engine::Light>();
    light->color = look.sunColor;
    light->intensity = look.sunIntensity;
    engine::RenderSettings::ambientColor = look.ambient;
    engine::RenderSettings::fog = true;
    engine::RenderSettings::fogStartDistance = TuningF(data, "fogStart");
    engine::RenderSettings::fogEndDistance = TuningF(data, "fogEnd");
    engine::RenderSettings::skyGradient = true;
}

Quillo::RoadManager* BuildRoad(const LevelData& data) {
    auto* go = engine::GameObject::Create("Road");
    auto* road = go->AddComponent<Quillo::RoadManager>();
    road->finishChunk = engine::TemplateRegistry::Find(kFinishTemplate);
    for (const LevelSpec& level : data.levels) {
        Quillo::LevelSequence seq;
        for (const std::string& chunk : level.chunks)
            seq.chunks.push_back(engine::TemplateRegistry::Find(ChunkTemplateName(chunk)));
        road->levelSequences.push_back(std::move(seq));
    }
    return road;
}

engine::Camera* BuildCameraRig(const LevelData& data, engine::Transform* squad) {
    const WorldLook world;
    const CameraLook look;
    auto* main = engine::GameObject::Create("MainCamera");
    auto* camera = main->AddComponent<engine::Camera>();
    camera->fieldOfView = TuningF(data, "cameraFieldOfView");
    camera->backgroundColor = world.bandColorA;
    main->AddComponent<engine::CameraBrain>()->blendSeconds = look.blendSeconds;

    auto* followGo = engine::GameObject::Create("FollowCamera");
    auto* follow = followGo->AddComponent<engine::VirtualCamera>();
    follow->follow = squad;
    follow->lookAt = squad;
    ApplyFollowTuning(follow, data);
    follow->followAxisFactor = look.followAxisFactor;
    // Start at the follow pose, so the first frame does not sweep in from the origin.
    main->transform()->SetPosition(squad->position() + follow->followOffset);
    main->transform()->LookAt(squad->position() + follow->lookAtOffset);

    // The end-of-level rig: switched on by the bonus once it frames the pyramid and stairs.
    auto* groupGo = engine::GameObject::Create("BonusTargetGroup");
    auto* group = groupGo->AddComponent<engine::CameraTargetGroup>();
    group->targets.push_back(engine::CameraTarget{squad, 1.f, 1.f});
    groupGo->SetActive(false);
    auto* bonusGo = engine::GameObject::Create("BonusCamera");
    auto* bonus = bonusGo->AddComponent<engine::VirtualCamera>();
    bonus->frameGroup = group;
    bonus->frameDirection = look.bonusFrameDirection;
    bonus->frameMargin = look.bonusFrameMargin;
    bonus->minFrameDistance = look.bonusMinDistance;
    bonus->priority = look.bonusPriority;
    bonus->fieldOfView = TuningF(data, "cameraFieldOfView");
    bonusGo->SetActive(false);
    return camera;
}

void BuildBackdrop(const LevelData& data, engine::Camera* mainCamera, engine::Transform* squad) {
    const WorldLook look;
    const RoadLook road;
    SceneMaterials& m = SharedSceneMaterials();
    const int savedLevel = SavedLevel();
    const PaletteSpec& palette = data.PaletteForLevel(savedLevel);

    // The follow camera sits behind the start: without a run-up there it would see the road's
    // cut end under the squad. Scenery only, outside the road manager, so levels never move it.
    auto* runUp = engine::GameObject::Create("RoadRunUp");
    runUp->transform()->SetPosition({0.f, 0.f, -road.runUpLength});
    BuildRoadSlab(runUp->transform(), road.runUpLength, TuningF(data, "roadWidth"), m.road);

    // The ground moves with the squad, so a plane of modest size covers any road length. It
    // holds runners up too: past the road's end (before the stairs exist) they step down onto it.
    auto* ground = engine::GameObject::Create("Ground");
    ground->SetLayer(layers::kGround);
    ground->AddComponent<Sky>()->target = squad;
    const glm::vec3 groundCenter{0.f, -road.slabThickness, look.groundSize.y * look.groundAhead};
    // Its own copy in the palette's colour; the shared material stays as it was.
    auto groundMaterial = m.ground->Clone();
    groundMaterial->SetColor(Opaque(palette.ground));
    engine::PartBuilder::Part("GroundPlane", "Plane", ground->transform(), groundCenter,
                              {look.groundSize.x, 1.f, look.groundSize.y}, groundMaterial);
    auto* support = ground->AddComponent<engine::BoxCollider>();
    support->SetSize({look.groundSize.x, look.groundDepth, look.groundSize.y});
    support->SetCenter(groundCenter - glm::vec3(0.f, look.groundDepth * 0.5f, 0.f));

    auto* sky = engine::GameObject::Create("Sky");
    sky->AddComponent<Sky>()->target = mainCamera->transform();
    for (int i = 0; i < look.clouds; ++i) {
        const float t = look.clouds > 1 ? static_cast<float>(i) / static_cast<float>(look.clouds - 1) : 0.5f;
        const float x = (t - 0.5f) * 2.f * look.cloudSpread;
        const float lift = (i % 2) * look.cloudHeight * 0.25f;
        engine::PartBuilder::Part(
            "Cloud", "Sphere", sky->transform(), {x, look.cloudHeight + lift, look.cloudDistance},
            look.cloudSize + glm::vec3(look.cloudSizeStep * static_cast<float>(i % 3), 0.f, 0.f), m.cloud);
    }

    auto* band = engine::GameObject::Create("LevelColor");
    auto* colour = band->AddComponent<UpdateLevelSolor>();
    colour->bColorA = look.bandColorA;
    colour->bColorB = look.bandColorB;
    colour->bColorC = look.bandColorC;
    colour->mainCam = mainCamera;
    colour->levelSky = SkyColors{Opaque(palette.sky), Opaque(palette.horizon)};

    BuildScenery(data, savedLevel);
}

}  // namespace tumbleguard
