// Runner state steps, obstacle contact and death.
#include "squad/Runner.h"

#include <fmt/format.h>

#include "core/Haptics.h"
#include "game_flow/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleSystem.h"
#include "squad/RunnerSkinManager.h"

// Each frame runs one step chosen by runnerState: Running checks for obstacles and lifts a fallen
// runner, Bonus eases it toward its pyramid place, and Stopped does nothing. Start sets Running,
// AssignPyramidLocalPosition switches to Bonus, and Stop ends in Stopped. Explode sets dead_,
// which halts the steps until the delayed destruction. Skin and animation calls are forwarded to
// the RunnerSkinManager.
void Runner::Awake() {
    body_ = gameObject()->GetComponent<engine::Rigidbody>();
}

void Runner::Start() {
    runnerState = RunnerState::Running;
}

void Runner::Update() {
    // A dead runner waits invisible for its destruction; easing it toward a pyramid place
    // after it has left the squad would only move it through the world.
    if (dead_) return;
    switch (runnerState) {
        case RunnerState::Running:
            RunningStep();
            break;
        case RunnerState::Bonus:
            BonusStep();
            break;
        case RunnerState::Stopped:
            break;
    }
}

// The stored destruction count starts at the largest uint64_t, so the first call does a lookup
// even if the key matches. A null result is cached like any other.
engine::Collider* Runner::OwnCollider() {
    const uint64_t destructions = engine::Collider::destroyedCount();
    if (collider.Key() != colliderKey_ || destructions != colliderDestructions_) {
        colliderFound_ = collider.Get();
        colliderKey_ = collider.Key();
        colliderDestructions_ = destructions;
    }
    return colliderFound_;
}

void Runner::RunningStep() {
    engine::Collider* own = OwnCollider();
    // A disabled collider skips both the obstacle check and the height reset; a missing one skips
    // neither.
    if (dead_ || (own && !own->enabled())) return;
    engine::Transform* t = transform();
    if (engine::Physics::CheckSphere(t->position(), kObstacleRadius, obstaclesLayer)) {
        Explode();
        return;
    }
    const glm::vec3 local = t->localPosition();
    // A local y of -0.6 is put back to 0 with x and z kept, while -0.4 is left alone.
    if (local.y < kFallLimit) {
        engine::Log::Info(fmt::format("reseting y pos {} in runner: {}", local.y, gameObject()->name));
        t->SetLocalPosition(glm::vec3(local.x, 0.f, local.z));
    }
}

void Runner::BonusStep() {
    engine::Transform* t = transform();
    const glm::vec3 local = t->localPosition();
    // Each call covers 2.5% of the distance left: from 0 toward 4 it reaches 0.1, then 0.1975.
    t->SetLocalPosition(local + (targetPyramidLocalPosition - local) * kPyramidApproach);
}

void Runner::Explode() {
    // A runner dies once: a second call (an enemy and an obstacle in the same frame) must not
    // burst, report or end the game again.
    if (dead_) return;
    // Set before any handler runs, so one that calls Explode again returns at once.
    dead_ = true;

    if (Haptics::canVibrate) {
        engine::Log::Info("Shaking");
        Haptics::LightImpact();
    }
    if (engine::Collider* own = collider.Get()) own->SetEnabled(false);
    if (RunnerSkinManager* skins = skinManager.Get()) skins->DisableRenderer();

    engine::Transform* t = transform();
    // Counted before detaching, so 1 means this is the last child. A runner without a parent, as
    // after Stop, does not end the game.
    if (t->parent() && t->parent()->childCount() <= 1) {
        if (Quillo::UIManager::setGameoverDelegate.HasHandlers())
            Quillo::UIManager::setGameoverDelegate.Invoke();
    }
    // From here the squad's child count excludes this runner, so OnRunnerDied handlers see the
    // reduced squad.
    t->SetParent(nullptr, true);

    if (engine::ParticleSystem* burst = explodeParticles.Get()) burst->Play();
    if (OnRunnerDied.HasHandlers()) OnRunnerDied.Invoke(this);
    engine::Destroy(gameObject(), kDestroyDelay);
}

void Runner::Stop() {
    if (RunnerSkinManager* skins = skinManager.Get()) skins->StopRunning();
    runnerState = RunnerState::Stopped;
    transform()->SetParent(nullptr, true);
}

void Runner::AssignPyramidLocalPosition(glm::vec3 position) {
    // Forces and gravity do not move a kinematic body, so they cannot pull against BonusStep's
    // writes to the transform.
    if (engine::Rigidbody* b = body_.Get()) b->SetKinematic(true);
    targetPyramidLocalPosition = position;
    runnerState = RunnerState::Bonus;
}

void Runner::StartRunning() {
    if (RunnerSkinManager* skins = skinManager.Get()) skins->StartRunning();
}

void Runner::StopRunning() {
    if (RunnerSkinManager* skins = skinManager.Get()) skins->StopRunning();
}

void Runner::SetSkin(int skinIndex) {
    if (RunnerSkinManager* skins = skinManager.Get()) skins->SetSkin(skinIndex);
}

int Runner::GetSkinIndex() const {
    const RunnerSkinManager* skins = skinManager.Get();
    return skins ? skins->GetSkinIndex() : 0;
}

glm::vec4 Runner::GetColor() const {
    const RunnerSkinManager* skins = skinManager.Get();
    return skins ? skins->GetColor() : glm::vec4(1.f);
}
