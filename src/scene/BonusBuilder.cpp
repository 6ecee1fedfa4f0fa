// Builds the bonus stairs, the camera manager, the reward's coin flight and the splashes, and
// wires them the way a designer would in the editor.
#include "scene/BonusBuilder.h"

#include <algorithm>

#include "bonus/BonusRunnersParent.h"
#include "bonus/BonusStair.h"
#include "bonus/CameraManager.h"
#include "bonus/EndStairsBonus.h"
#include "feedback/EffectsManager.h"
#include "feedback/ParticleControl.h"
#include "game_flow/UIManager.h"
#include "platform/camera/CameraTargetGroup.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Material.h"
#include "platform/render/MeshLibrary.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Text3D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/PanelGroup.h"
#include "scene/SceneSettings.h"

namespace tumbleguard {
namespace {

struct BonusLook {
    // Room after the finish line for the crowd to stack into its pyramid before stair 0.
    float stairsAfterFinish = 12.f;
    float stepThickness = 0.4f;
    float stepLift = 0.03f;  // above the run-out, so the two surfaces never fight
    float labelHeight = 1.4f;
    float labelSize = 0.9f;
    glm::vec4 labelColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 coinColor{1.f, 0.82f, 0.2f, 1.f};
    float coinSize = 44.f;  // pixels at the reference height
    float coinBurstSpeedMin = 140.f;
    float coinBurstSpeedMax = 420.f;
    int coinsShown = 2000;  // more are paid all the same, only not drawn
    float coinFlightSeconds = 0.8f;
    float coinHoldSeconds = 1.f;
    int splashCount = 12;
    float splashLifetime = 0.9f;
    float splashSpeedMin = 1.5f;
    float splashSpeedMax = 3.5f;
    float splashSize = 0.16f;
};

engine::GameObject* BuildStair(float width, float depth, float rise) {
    const BonusLook look;
    auto* go = engine::GameObject::Create("BonusStair");
    // The template's origin is the stair's centre; the step's top sits half a rise above it.
    auto* step = engine::GameObject::Create("Step", go->transform());
    step->transform()->SetLocalPosition({0.f, rise * 0.5f - look.stepThickness * 0.5f, 0.f});
    step->transform()->SetLocalScale({width, look.stepThickness, depth});
    auto* r = step->AddComponent<engine::MeshRenderer>();
    r->mesh = engine::MeshLibrary::Find("Box");
    r->sharedMaterial = std::make_shared<engine::Material>("lit", "BonusStep");
    auto* labelGo = engine::GameObject::Create("Multiplier", go->transform());
    labelGo->transform()->SetLocalPosition({0.f, rise * 0.5f + look.labelHeight, -depth * 0.5f});
    auto* label = labelGo->AddComponent<engine::Text3D>();
    label->fontSize = look.labelSize;
    label->color = look.labelColor;
    label->faceCamera = true;
    auto* stair = go->AddComponent<BonusStair>();
    stair->stairRenderer = r;
    stair->bonusText = label;
    return go;
}

engine::ParticleSystem* SplashSystem(const char* name) {
    const BonusLook look;
    auto* go = engine::GameObject::Create(name);
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = look.splashLifetime;
    ps->rateOverTime = 0.f;
    ps->bursts = {engine::ParticleBurst{0.f, look.splashCount}};
    ps->maxParticles = look.splashCount * 40;  // a saw through a big crowd
    ps->startLifetime = engine::ParticleRange(look.splashLifetime * 0.6f, look.splashLifetime);
    ps->startSpeed = engine::ParticleRange(look.splashSpeedMin, look.splashSpeedMax);
    ps->startSize = engine::ParticleRange(look.splashSize);
    ps->gravityModifier = 1.f;
    ps->shape = engine::ParticleShape::Sphere;
    ps->simulationSpace = engine::ParticleSpace::World;
    return ps;
}

// The coin icon of the level-complete panel's reward counter, which the reward flies into.
engine::RectTransform* RewardCoinIcon(const HudParts& hud) {
    if (!hud.ui || !hud.ui->LEVELCOMPLETE) return nullptr;
    for (engine::Transform* counter : hud.ui->LEVELCOMPLETE->transform()->children()) {
        if (counter->gameObject()->name != "Reward") continue;
        for (engine::Transform* child : counter->children())
            if (child->gameObject()->name == "CoinIcon") return child->gameObject()->GetComponent<engine::RectTransform>();
    }
    return nullptr;
}

ParticleControl* BuildCoinFlight() {
    const BonusLook look;
    auto* go = engine::GameObject::Create("CoinFlight");
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = 1.f;
    ps->rateOverTime = 0.f;
    ps->screenSpace = true;
    ps->simulationSpace = engine::ParticleSpace::World;
    ps->shape = engine::ParticleShape::Circle;
    ps->maxParticles = look.coinsShown;
    ps->startSpeed = engine::ParticleRange(look.coinBurstSpeedMin, look.coinBurstSpeedMax);
    ps->startSize = engine::ParticleRange(look.coinSize);
    ps->startColor = look.coinColor;
    // Alive for the hold and the flight, with time to rest on the icon and be counted.
    ps->startLifetime = engine::ParticleRange(look.coinHoldSeconds + look.coinFlightSeconds + 1.f);
    auto* control = go->AddComponent<ParticleControl>();
    control->pTime = look.coinFlightSeconds;
    control->waitBeforeMove = look.coinHoldSeconds;
    return control;
}

}  // namespace

void RegisterBonusTemplates(const LevelData& data) {
    const float width = static_cast<float>(data.Tuning("roadWidth"));
    // A step never deeper than the spacing, so neighbours never overlap.
    const float depth = std::min(data.finish.stairDepth, EndStairsBonus::kStairSpacing);
    const float rise = data.finish.stairRise;
    engine::TemplateRegistry::Register(kStairTemplate, [width, depth, rise] { return BuildStair(width, depth, rise); });
}

void AddBonusStairs(engine::Transform* finishChunk, const FinishSpec& spec) {
    const BonusLook look;
    const RoadLook road;
    auto* go = engine::GameObject::Create("BonusStairs", finishChunk);
    go->transform()->SetLocalPosition({0.f, look.stepLift, road.finishLineOffset + look.stairsAfterFinish});
    auto* stairs = go->AddComponent<EndStairsBonus>();
    stairs->stairPrefab = engine::TemplateRegistry::Find(kStairTemplate);
    stairs->stairCount = spec.stairs;
    stairs->stairHeight = spec.stairRise;
    stairs->bonusStep = spec.bonusStep;
}

void BuildBonus(const SquadParts& squad, const HudParts& hud) {
    // The rig's two virtual cameras: the bonus one frames the target group.
    engine::VirtualCamera* follow = nullptr;
    engine::VirtualCamera* bonus = nullptr;
    for (engine::VirtualCamera* cam : engine::FindObjectsOfType<engine::VirtualCamera>(true))
        (cam->frameGroup ? bonus : follow) = cam;
    auto* cameras = engine::GameObject::Create("CameraManager");
    auto* manager = cameras->AddComponent<CameraManager>();
    manager->followCam = follow ? follow->gameObject() : nullptr;
    manager->bonusCam = bonus ? bonus->gameObject() : nullptr;
    if (bonus && bonus->frameGroup) {
        manager->targetGroup = bonus->frameGroup;
        // Live from the start, so the group's object is already at the squad when the view switches.
        bonus->frameGroup->gameObject()->SetActive(true);
    }
    manager->runnersParent = squad.squad ? squad.squad->transform() : nullptr;

    ParticleControl* flight = BuildCoinFlight();
    if (squad.squad) {
        if (BonusRunnersParent* pyramid = squad.squad->GetComponent<BonusRunnersParent>()) {
            pyramid->levelCompleteParticleControl = flight;
            pyramid->levelCompleteCoinImage = RewardCoinIcon(hud);
        }
    }

    auto* effectsGo = engine::GameObject::Create("Effects");
    auto* effects = effectsGo->AddComponent<EffectsManager>();
    effects->runnerSplashParticles = SplashSystem("RunnerSplash");
    effects->enemySplashParticles = SplashSystem("EnemySplash");
}

}  // namespace tumbleguard
