// Squad frame benchmark: one frame of spiral steering, squad detection and every runner's own
// check, for squads of 100, 1,000 and 10,000 runners on a road with gates, obstacles and enemies
// ahead. Prints one line per size for scripts/run-bench.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game_flow/UIManager.h"
#include "platform/Platform.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Text3D.h"
#include "squad/Runner.h"
#include "squad/RunnerSkinManager.h"
#include "squad/SquadController.h"
#include "squad/SquadDetection.h"
#include "squad/SquadFormation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRunnerLayer = 8;
constexpr int kDoorLayer = 9;
constexpr int kFinishLayer = 10;
constexpr int kObstacleLayer = 11;
constexpr int kEnemyLayer = 12;
constexpr float kDt = 1.f / 60.f;

std::shared_ptr<engine::Material> gSquadMaterial;

// The game's runner: body, collider, burst, three skins with animators.
engine::GameObject* BuildBenchRunner() {
    auto* go = engine::GameObject::Create("Runner");
    go->SetLayer(kRunnerLayer);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    auto* col = go->AddComponent<engine::SphereCollider>();
    col->SetRadius(0.25f);
    auto* burst = go->AddComponent<engine::ParticleSystem>();
    burst->playOnAwake = false;
    auto* skinsParent = engine::GameObject::Create("Skins", go->transform());
    auto* skins = go->AddComponent<RunnerSkinManager>();
    skins->skinsParent = skinsParent;
    for (int k = 0; k < 3; ++k) {
        auto* skin = engine::GameObject::Create("Skin", skinsParent->transform());
        skin->AddComponent<engine::Animator>();
        auto* r = skin->AddComponent<engine::MeshRenderer>();
        r->sharedMaterial = gSquadMaterial;
        skins->skinsRenderers.push_back(r);
    }
    auto* runner = go->AddComponent<Runner>();
    runner->skinManager = skins;
    runner->collider = col;
    runner->explodeParticles = burst;
    runner->obstaclesLayer = engine::LayerBit(kObstacleLayer);
    return go;
}

void Block(int layer, glm::vec3 pos, glm::vec3 size) {
    auto* go = engine::GameObject::Create("Block");
    go->SetLayer(layer);
    go->transform()->SetPosition(pos);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
}

struct Result {
    double medianUs;
};

Result RunSize(int runners) {
    engine::Engine::ResetForTests();
    Quillo::UIManager::gameState = Quillo::GameState::MENU;
    gSquadMaterial = std::make_shared<engine::Material>("lit", "Soldiers");
    engine::Template runnerTemplate("BenchRunner", BuildBenchRunner);

    // The road ahead: obstacles, gates and enemies beyond the squad's reach, so every query
    // searches a populated broadphase but nothing dies or multiplies while timing.
    const float radiusFactor = 0.3f;
    const float squadRadius = radiusFactor * std::sqrt(float(runners));
    const float ahead = squadRadius + 60.f;  // the squad runs about 30 units while measured
    for (int i = 0; i < 200; ++i) {
        const float z = ahead + 2.f * float(i);
        Block(kObstacleLayer, glm::vec3(float(i % 9) - 4.f, 0.5f, z), glm::vec3(0.8f));
        if (i % 20 == 0) {
            Block(kDoorLayer, glm::vec3(-2.5f, 1.f, z + 1.f), glm::vec3(5.f, 3.f, 0.2f));
            Block(kDoorLayer, glm::vec3(2.5f, 1.f, z + 1.f), glm::vec3(5.f, 3.f, 0.2f));
        }
        if (i % 25 == 0) Block(kEnemyLayer, glm::vec3(0.f, 0.5f, z + 0.5f), glm::vec3(0.5f));
    }
    Block(kFinishLayer, glm::vec3(0.f, 0.f, ahead + 500.f), glm::vec3(10.f, 1.f, 0.2f));

    engine::World::BeginConstruction();
    auto* squad = engine::GameObject::Create("Squad");
    auto* controller = squad->AddComponent<SquadController>();
    auto* formation = squad->AddComponent<SquadFormation>();
    auto* detection = squad->AddComponent<SquadDetection>();
    auto* label = engine::GameObject::Create("Bubble")->AddComponent<engine::Text3D>();
    controller->squadFormation = formation;
    controller->moveSpeed = 8.f;
    controller->platformWidth = 10.f;
    formation->squadAmountText = label;
    formation->radiusFactor = radiusFactor;
    formation->angleFactor = 1.f;
    formation->runnerPrefab = &runnerTemplate;
    detection->squadFormation = formation;
    detection->doorLayer = engine::LayerBit(kDoorLayer);
    detection->finishLayer = engine::LayerBit(kFinishLayer);
    detection->obstacleLayer = engine::LayerBit(kObstacleLayer);
    detection->enemiesLayer = engine::LayerBit(kEnemyLayer);
    detection->enemiesDetectionRadius = 6.f;
    engine::World::EndConstruction();
    formation->AddInitialRunners(runners);
    detection->runner = squad->transform()->GetChild(0)->gameObject()->GetComponent<Runner>();

    std::vector<Runner*> all;
    all.reserve(size_t(runners));
    for (int i = 0; i < squad->transform()->childCount(); ++i)
        all.push_back(squad->transform()->GetChild(i)->gameObject()->GetComponent<Runner>());

    // Settle into play: starts run, the squad runs and the crowd drifts into its slots.
    engine::Engine::RunFrames(2, kDt);
    Quillo::UIManager::gameState = Quillo::GameState::GAME;
    engine::Engine::RunFrames(30, kDt);

    const int reps = runners >= 10000 ? 101 : 401;
    std::vector<double> us;
    us.reserve(size_t(reps));
    for (int rep = 0; rep < reps; ++rep) {
        // Outside the timing: the rest of a frame, so the squad and its runners really move
        // and the queries below see freshly moved colliders, as in play.
        engine::Time::Advance(kDt);
        engine::Physics::Step(engine::Time::deltaTime);
        controller->Update();
        // Collider bookkeeping for what just moved belongs to the physics step, not to the
        // squad: a query that matches no layer carries it out here, untimed.
        engine::Physics::CheckSphere(glm::vec3(0.f), 0.f, 0u);

        const auto t0 = Clock::now();
        formation->Update();
        detection->Update();
        for (Runner* r : all) r->Update();
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    if (squad->transform()->childCount() != runners)
        std::fprintf(stderr, "bench_squad: the squad changed size while timing (%d of %d)\n",
                     squad->transform()->childCount(), runners);
    std::nth_element(us.begin(), us.begin() + reps / 2, us.end());
    return Result{us[size_t(reps / 2)]};
}

}  // namespace

int main() {
    engine::InstallPlatform();
    engine::Log::SetStderr(false);
    double previous = 0.0;
    for (int n : {100, 1000, 10000}) {
        const Result r = RunSize(n);
        std::printf("squad runners=%d step_us=%.1f per_runner_ns=%.1f", n, r.medianUs, r.medianUs * 1000.0 / n);
        if (previous > 0.0) std::printf(" vs_previous=%.2fx", r.medianUs / previous);
        std::printf("\n");
        previous = r.medianUs;
    }
    engine::Engine::ResetForTests();
    return 0;
}
