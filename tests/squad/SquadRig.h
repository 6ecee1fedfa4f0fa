// Hand-built squad shared by the squad tests and the squad benchmark: a runner template like the
// game's (body, collider, three skins with animators, the first sharing the squad material) and a
// squad object carrying the squad components, wired the way the scene builder wires them.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bonus/BonusRunnersParent.h"
#include "game_flow/ShopManager.h"
#include "game_flow/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/ObjectArena.h"
#include "platform/core/Template.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Text3D.h"
#include "platform/storage/PlayerPrefs.h"
#include "squad/ColorWheel.h"
#include "squad/Runner.h"
#include "squad/RunnerSkinManager.h"
#include "squad/SquadAnimator.h"
#include "squad/SquadColorizer.h"
#include "squad/SquadController.h"
#include "squad/SquadDetection.h"
#include "squad/SquadFormation.h"
#include "squad/SquadSkinManager.h"

namespace squadtest {

// Builds a squad in code, without a scene file. PrepareRig makes the squad material and a runner
// template that calls back into BuildRunner; BuildSquad then creates the squad object, connects
// its components to each other and has the formation add the runners. The runners are direct
// children of the squad's transform, and RunnerAt and Count read them from there by child index.
// One material links the looks: the first skin of each runner and the colorizer both hold
// squadMaterial.
constexpr int kGroundLayer = 6;
constexpr int kRunnerLayer = 8;
constexpr int kDoorLayer = 9;
constexpr int kFinishLayer = 10;
constexpr int kObstacleLayer = 11;
constexpr int kEnemyLayer = 12;
constexpr int kSkinCount = 3;
constexpr float kRunnerRadius = 0.25f;

// Owns the material and the template through smart pointers. The raw pointers only refer to engine
// objects and stay null until BuildSquad has run.
class SquadRig {
  public:
    SquadRig() = default;
    SquadRig(const SquadRig&) = delete;  // the runner template calls back into this rig
    SquadRig& operator=(const SquadRig&) = delete;

    // The material and the runner template; call on a freshly reset engine, before BuildSquad.
    void PrepareRig() {
        // The state is static and outlives a single test, so it is put back to the menu before
        // anything is built.
        Quillo::UIManager::gameState = Quillo::GameState::MENU;
        squadMaterial = std::make_shared<engine::Material>("lit", "Soldiers");
        squadMaterial->SetColor(engine::Material::kBaseColor, glm::vec4(0.2f, 0.4f, 1.f, 1.f));
        // The lambda keeps a pointer to this rig and reads squadMaterial and runnerGravity when it
        // runs, so the rig must outlive the template and the material must be set by then.
        runnerTemplate = std::make_unique<engine::Template>("TestRunner", [this] { return BuildRunner(); });
    }

    engine::GameObject* BuildRunner() {
        auto* go = engine::GameObject::Create("Runner");
        go->SetLayer(kRunnerLayer);
        auto* body = go->AddComponent<engine::Rigidbody>();
        // Read when a runner is built, so runnerGravity has to be changed before that point to
        // have an effect.
        body->useGravity = runnerGravity;
        auto* col = go->AddComponent<engine::SphereCollider>();
        col->SetRadius(kRunnerRadius);
        auto* burst = go->AddComponent<engine::ParticleSystem>();
        // Keeps the burst from starting with the runner; it has to be played explicitly.
        burst->playOnAwake = false;
        burst->looping = false;
        auto* skins = go->AddComponent<RunnerSkinManager>();
        auto* skinsParent = engine::GameObject::Create("Skins", go->transform());
        skins->skinsParent = skinsParent;
        for (int k = 0; k < kSkinCount; ++k) {
            // As the game's runner keeps its spare skins apart from its live parts.
            std::optional<engine::ObjectArena::ColdScope> cold;
            // The scope opens for skins 1 and 2 only and closes at the end of each pass, so skin 0
            // is created outside it.
            if (k > 0) cold.emplace();
            auto* skin = engine::GameObject::Create("Skin" + std::to_string(k), skinsParent->transform());
            skin->AddComponent<engine::Animator>();
            auto* r = skin->AddComponent<engine::MeshRenderer>();
            // Skin 0 takes the shared pointer itself, so one SetColor on squadMaterial shows on
            // all runners. Each spare skin gets a material of its own.
            r->sharedMaterial = k == 0 ? squadMaterial : std::make_shared<engine::Material>("lit", "Other");
            // Without this check the red would be written into squadMaterial and recolour the
            // whole squad.
            if (k > 0)
                r->sharedMaterial->SetColor(engine::Material::kBaseColor, glm::vec4(1.f, 0.f, 0.f, 1.f));
            // Pushed in the order the skins are created, which keeps a renderer's index equal to
            // its skin's child index.
            skins->skinsRenderers.push_back(r);
        }
        auto* runner = go->AddComponent<Runner>();
        runner->skinManager = skins;
        runner->collider = col;
        runner->explodeParticles = burst;
        runner->obstaclesLayer = engine::LayerBit(kObstacleLayer);
        return go;
    }

    // The squad object as the scene has it, with `runners` idle runners already placed.
    void BuildSquad(int runners, float platformWidth = 10.f, float radiusFactor = 0.3f) {
        // Components are added and connected inside the construction block, so the references
        // below are in place before it ends.
        engine::World::BeginConstruction();
        squad = engine::GameObject::Create("Squad");
        controller = squad->AddComponent<SquadController>();
        formation = squad->AddComponent<SquadFormation>();
        detection = squad->AddComponent<SquadDetection>();
        animator = squad->AddComponent<SquadAnimator>();
        colorizer = squad->AddComponent<SquadColorizer>();
        squad->AddComponent<SquadSkinManager>();
        bonus = squad->AddComponent<BonusRunnersParent>();
        // The bonus component is present and connected but starts switched off.
        bonus->SetEnabled(false);
        bubble = engine::GameObject::Create("Bubble");
        label = bubble->AddComponent<engine::Text3D>();

        controller->squadFormation = formation;
        controller->moveSpeed = 8.f;
        controller->moveCoefficient = 10.f;
        controller->platformWidth = platformWidth;
        formation->groupAmountBubble = bubble;
        // The label sits on the bubble object, which is separate from the squad and so is not
        // counted among its children.
        formation->squadAmountText = label;
        formation->bonusRunnersParent = bonus;
        formation->radiusFactor = radiusFactor;
        formation->angleFactor = 1.f;
        // The formation gets a bare pointer; runnerTemplate keeps ownership and must not be
        // replaced while this squad is in use.
        formation->runnerPrefab = runnerTemplate.get();
        detection->squadFormation = formation;
        detection->doorLayer = engine::LayerBit(kDoorLayer);
        detection->finishLayer = engine::LayerBit(kFinishLayer);
        detection->obstacleLayer = engine::LayerBit(kObstacleLayer);
        detection->enemiesLayer = engine::LayerBit(kEnemyLayer);
        detection->enemiesDetectionRadius = 6.f;
        // The runners' parent is the squad itself, so a runner moved to another parent leaves the
        // animator's reach.
        animator->runnersParent = squad->transform();
        colorizer->soldiersMaterial = squadMaterial;
        engine::World::EndConstruction();
        // Comes last because adding runners needs the prefab, radius and angle settings assigned
        // above.
        formation->AddInitialRunners(runners);
        // An empty squad has no child 0 to fetch, so the detection's runner is then left
        // unassigned.
        if (runners > 0) detection->runner = RunnerAt(0);
    }

    // Expects 0 <= i < Count(). The index is a position among the children, so it can change once
    // a runner leaves the squad.
    Runner* RunnerAt(int i) const {
        return squad->transform()->GetChild(i)->gameObject()->GetComponent<Runner>();
    }
    // Counts every direct child, which equals the number of runners as long as nothing else is
    // parented to the squad.
    int Count() const { return squad->transform()->childCount(); }

    // A static collider on `layer` at `pos`.
    static engine::GameObject* Block(int layer, glm::vec3 pos, glm::vec3 size = glm::vec3(1.f)) {
        auto* go = engine::GameObject::Create("Block");
        go->SetLayer(layer);
        go->transform()->SetPosition(pos);
        go->AddComponent<engine::BoxCollider>()->SetSize(size);
        return go;
    }

    // Sets the state without invoking onGameSet, so handlers of that event do not run and the
    // runners are not told to start running.
    static void Play() { Quillo::UIManager::gameState = Quillo::GameState::GAME; }

    // The game's runners fall unless a road holds them up; the tests build no road.
    bool runnerGravity = false;
    std::shared_ptr<engine::Material> squadMaterial;
    std::unique_ptr<engine::Template> runnerTemplate;
    engine::GameObject* squad = nullptr;
    engine::GameObject* bubble = nullptr;
    engine::Text3D* label = nullptr;
    SquadController* controller = nullptr;
    SquadFormation* formation = nullptr;
    SquadDetection* detection = nullptr;
    SquadAnimator* animator = nullptr;
    SquadColorizer* colorizer = nullptr;
    BonusRunnersParent* bonus = nullptr;
};

}  // namespace squadtest
