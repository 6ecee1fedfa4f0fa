// Builds the bonus stairs, the camera manager, the reward's coin flight and the splashes, and
// wires them the way a designer would in the editor.
#include "scene/BonusBuilder.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "bonus/BonusRunnersParent.h"
#include "bonus/BonusStair.h"
#include "bonus/CameraManager.h"
#include "bonus/EndStairsBonus.h"
#include "feedback/CoinIconPulse.h"
#include "feedback/EffectsManager.h"
#include "feedback/ParticleControl.h"
#include "feedback/SoundSynth.h"
#include "game_flow/RoadManager.h"
#include "game_flow/SoundsButton.h"
#include "game_flow/UIManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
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
#include "platform/ui/PanelGroup.h"
#include "platform/ui/RectTransform.h"
#include "scene/GameData.h"
#include "scene/SceneSettings.h"

namespace tumbleguard {
namespace {

struct BonusLook {
    // Room after the finish line for the crowd to stack into its pyramid before the first step:
    // the upper lines rise to their heights there, before their steps come.
    float roomBeforeStairs = 15.f;
    float stairWidthFactor = 1.6f;  // wider than the road: a pyramid line is wider than the squad
    float stepLift = 0.03f;         // above the run-out, so the two surfaces never fight
    // A tread reaches this far past the point where its line is left behind, so the runners a
    // frame's step carries past that point (and those still easing into place) stand on it.
    float treadPastRelease = 0.4f;
    float labelSize = 1.1f;
    float labelRiserShare = 0.7f;  // of the riser's height, at most, so a label fits on it
    float labelOut = 0.05f;        // in front of the riser, so it never sinks into it
    float labelInset = 0.6f;       // the first stair's label: from the tread's front edge
    float labelLift = 0.05f;       // and above its tread
    // The flight shows once the squad is this far from the finish line: before, it would
    // stand as a tower of colour over the road's gates.
    float revealSquadDistance = 40.f;
    float followCameraBack = 12.f;  // the camera behind the squad when levels.json leaves it out
    glm::vec4 labelColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 coinColor{1.f, 0.82f, 0.2f, 1.f};
    float coinSize = 30.f;           // pixels at the reference height
    float coinBurstSpeedMin = 40.f;  // some coins barely move: the burst reads as a heap, not a ring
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

// One stair. The pyramid runs level and line i walks at i rises, so stair i's tread lies at i
// rises and ends where line i is left behind (the release lead short of the stair's origin):
// each line walks onto its own tread as the line below it stays on the previous one, and no
// line hangs in the air. The origin sits half a rise above the tread (the flight puts stair
// i's origin at i + 1/2 rises).
engine::GameObject* BuildStair(float width, float depth, float rise) {
    const BonusLook look;
    const float treadBack = -BonusRunnersParent::kReleaseLead + look.treadPastRelease;
    const float treadFront = treadBack - depth;
    const float treadTop = -rise * 0.5f;
    // Down to a rise below the previous tread, so no gap shows under a riser.
    const float height = std::max(2.f * rise, 0.4f);
    auto* go = engine::GameObject::Create("BonusStair");
    auto* step = engine::GameObject::Create("Step", go->transform());
    step->transform()->SetLocalPosition({0.f, treadTop - height * 0.5f, (treadFront + treadBack) * 0.5f});
    step->transform()->SetLocalScale({width, height, depth});
    auto* r = step->AddComponent<engine::MeshRenderer>();
    r->mesh = engine::MeshLibrary::Find("Box");
    r->sharedMaterial = std::make_shared<engine::Material>("lit", "BonusStep");
    // On the riser, upright toward the oncoming view, where both the climbing crowd and the
    // camera behind it read it; the first stair, level with the road, has no riser, so its
    // label stands on its tread instead (see BonusStair::StandLabelOnTread).
    const float size = std::min(look.labelSize, std::max(rise, 0.f) * look.labelRiserShare);
    auto* labelGo = engine::GameObject::Create("Multiplier", go->transform());
    labelGo->transform()->SetLocalPosition({0.f, treadTop - rise * 0.5f, treadFront - look.labelOut});
    auto* label = labelGo->AddComponent<engine::Text3D>();
    label->fontSize = size > 0.f ? size : look.labelSize;
    label->color = look.labelColor;
    label->faceCamera = false;
    auto* stair = go->AddComponent<BonusStair>();
    stair->stairRenderer = r;
    stair->bonusText = label;
    stair->treadLabelPosition = {0.f, treadTop + label->fontSize * 0.5f + look.labelLift,
                                 treadFront + look.labelInset};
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
            if (child->gameObject()->name == "CoinIcon")
                return child->gameObject()->GetComponent<engine::RectTransform>();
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

// The pop of the burst springing up, under the coin-bag jingle that the sound player adds.
std::shared_ptr<engine::AudioClip> CoinBurstClip() {
    static std::shared_ptr<engine::AudioClip> clip =
        engine::AudioClip::Synthesize("Coin Burst", 0.18f, SoundSynth::kSampleRate, [](float t) {
            // A quick upward sweep that fades out: 320 Hz rising by 2400 Hz per second.
            const float phase = 2.f * 3.14159265f * (320.f * t + 1200.f * t * t);
            const float envelope = std::min(1.f, t / 0.01f) * std::exp(-t / 0.06f);
            return 0.3f * envelope * std::sin(phase);
        });
    return clip;
}

// The flight's release sound sits among the sources the sound toggle silences, so a player
// who turned sound off does not hear it; without a toggle it hangs under the flight itself.
engine::AudioSource* BuildCoinReleaseSound(engine::GameObject* flight) {
    Quillo::SoundsButton* toggle = engine::FindObjectOfType<Quillo::SoundsButton>(true);
    engine::Transform* parent =
        toggle && toggle->soundsParent ? toggle->soundsParent.Get() : flight->transform();
    auto* go = engine::GameObject::Create("CoinReleaseSound", parent);
    auto* source = go->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    source->clip = CoinBurstClip();  // the toggle sets the volume (0 or 1); the clip is soft itself
    return source;
}

float BonusStairDepth(const FinishSpec& spec) {
    // A tread never deeper than the spacing, so neighbours never overlap.
    return std::min(spec.stairDepth, EndStairsBonus::kStairSpacing);
}

int FlightForLevelBeingBuilt(const FinishSpec& spec) {
    const LevelData* data = CurrentGameData();
    if (!data) return spec.stairs;
    // The finish is built by the road manager right after the chunks of the level it picked:
    // the saved level (or the one a designer forces), and past the designed list a random one,
    // which gets the longest flight.
    const Quillo::RoadManager* road = Quillo::RoadManager::instance.Get();
    const int level = road ? (road->DEBUG ? road->levelToPlay : road->level) : -1;
    if (level >= 0 && level < static_cast<int>(data->levels.size()))
        return FlightStairs(*data, data->levels[static_cast<size_t>(level)]);
    return LongestFlight(*data);
}

}  // namespace

void RegisterBonusTemplates(const LevelData& data) {
    const BonusLook look;
    const float width = static_cast<float>(data.Tuning("roadWidth")) * look.stairWidthFactor;
    const float depth = BonusStairDepth(data.finish);
    const float rise = data.finish.stairRise;
    engine::TemplateRegistry::Register(kStairTemplate,
                                       [width, depth, rise] { return BuildStair(width, depth, rise); });
}

void AddBonusStairs(engine::Transform* finishChunk, const FinishSpec& spec) {
    const BonusLook look;
    const RoadLook road;
    auto* go = engine::GameObject::Create("BonusStairs", finishChunk);
    // Stair 0's tread is level with the run-out and begins after the stacking room.
    const float firstTread = road.finishLineOffset + look.roomBeforeStairs;
    const float firstOrigin =
        firstTread + BonusStairDepth(spec) + BonusRunnersParent::kReleaseLead - look.treadPastRelease;
    go->transform()->SetLocalPosition({0.f, look.stepLift, firstOrigin});
    auto* stairs = go->AddComponent<EndStairsBonus>();
    stairs->stairPrefab = engine::TemplateRegistry::Find(kStairTemplate);
    stairs->stairCount = FlightForLevelBeingBuilt(spec);
    stairs->stairHeight = spec.stairRise;
    stairs->bonusStep = spec.bonusStep;
    const LevelData* data = CurrentGameData();
    const float cameraBack = data && data->tuning.count("cameraDistance")
                                 ? static_cast<float>(data->Tuning("cameraDistance"))
                                 : look.followCameraBack;
    stairs->revealDistance = look.revealSquadDistance + cameraBack + (firstOrigin - road.finishLineOffset);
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
    if (bonus) {
        // Up the flight: as far ahead as the stairs step forward, as high as they rise.
        const LevelData* data = CurrentGameData();
        const float ahead = CameraLook{}.bonusLookAheadStairs;
        if (data)
            bonus->frameLookOffset =
                glm::vec3(0.f, data->finish.stairRise, EndStairsBonus::kStairSpacing) * ahead;
    }
    if (bonus && bonus->frameGroup) {
        manager->targetGroup = bonus->frameGroup;
        // Live from the start, so the group's object is already at the squad when the view switches.
        bonus->frameGroup->gameObject()->SetActive(true);
    }
    manager->runnersParent = squad.squad ? squad.squad->transform() : nullptr;

    ParticleControl* flight = BuildCoinFlight();
    flight->releaseCoinsSound = BuildCoinReleaseSound(flight->gameObject());
    engine::RectTransform* coinIcon = RewardCoinIcon(hud);
    if (coinIcon) coinIcon->gameObject()->AddComponent<CoinIconPulse>();
    if (squad.squad) {
        if (BonusRunnersParent* pyramid = squad.squad->GetComponent<BonusRunnersParent>()) {
            pyramid->levelCompleteParticleControl = flight;
            pyramid->levelCompleteCoinImage = coinIcon;
        }
    }

    auto* effectsGo = engine::GameObject::Create("Effects");
    auto* effects = effectsGo->AddComponent<EffectsManager>();
    effects->runnerSplashParticles = SplashSystem("RunnerSplash");
    effects->enemySplashParticles = SplashSystem("EnemySplash");
}

}  // namespace tumbleguard
