// Squad-wide detection: finish line once, the first gate touched, centre obstacles, enemies.
#include "squad/SquadDetection.h"

#include <algorithm>

#include "core/Haptics.h"
#include "game_flow/UIManager.h"
#include "level/Door.h"
#include "level/FinishLine.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "squad/Runner.h"
#include "squad/SquadFormation.h"

void SquadDetection::Update() {
    if (!Quillo::UIManager::IsGame()) return;
    if (!finishLineDetected) DetectFinishLine();
    DetectDoors();
    DetectionObstacles();
    DetectEnemies();
}

void SquadDetection::DetectFinishLine() {
    if (engine::Physics::OverlapSphere(transform()->position(), kFinishRadius, finishLayer).empty()) return;
    if (FinishLine* line = engine::FindObjectOfType<FinishLine>()) line->PlayConfettiParticles();
    SetLevelComplete();
    finishLineDetected = true;
}

void SquadDetection::DetectDoors() {
    const float radius = squadFormation ? squadFormation->GetSquadRadius() : 0.f;
    const auto& hits = engine::Physics::OverlapSphere(transform()->position(), radius, doorLayer);
    if (hits.empty()) return;
    // Only the first collider counts, even when both doors of a gate are touched at once.
    engine::Collider* touched = hits.front();
    Door* door = touched->gameObject()->GetComponentInParent<Door>();
    if (!door) return;  // a collider on the gate layer that belongs to no gate yields nothing
    int amount = door->GetRunnersAmountToAdd(touched, transform()->childCount());
    // A full squad takes no more: the gate yields only the room left, and says so.
    if (squadFormation) {
        amount = std::min(amount, squadFormation->RoomForRunners());
        squadFormation->AddRunners(amount);
    }
    Haptics::LightImpact();
    OnRunnersAdded.Invoke(amount);
}

void SquadDetection::DetectionObstacles() {
    if (!engine::Physics::CheckSphere(transform()->position(), kCentreObstacleRadius, obstacleLayer)) return;
    // With the named runner gone or already dead there is nobody to kill here; each runner's
    // own check still covers the squad.
    Runner* r = runner.Get();
    if (!r || r->IsDead()) return;
    r->Explode();
}

void SquadDetection::DetectEnemies() {
    const bool found =
        engine::Physics::CheckSphere(transform()->position(), enemiesDetectionRadius, enemiesLayer);
    if (found && !previousEnemiesDetected) OnEnemiesDetected.Invoke();
    if (!found && previousEnemiesDetected) OnNoEnemiesDetected.Invoke();
    previousEnemiesDetected = found;
}

void SquadDetection::SetLevelComplete() {
    OnFinishLineCrossed.Invoke();
}
