// Squad forward motion, steering clamp and progress report.
#include "squad/SquadController.h"

#include "game_flow/RoadManager.h"
#include "game_flow/UIManager.h"
#include "game_flow/VectorExtension.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "squad/SquadDetection.h"
#include "squad/SquadFormation.h"

void SquadController::Awake() {
    SquadDetection::OnEnemiesDetected.Add(this, &SquadController::SlowDown);
    SquadDetection::OnNoEnemiesDetected.Add(this, &SquadController::SpeedUp);
    SquadDetection::OnFinishLineCrossed.Add(this, &SquadController::FinishLineCrossedCallback);
}

void SquadController::OnDestroy() {
    SquadDetection::OnEnemiesDetected.Remove(this, &SquadController::SlowDown);
    SquadDetection::OnNoEnemiesDetected.Remove(this, &SquadController::SpeedUp);
    SquadDetection::OnFinishLineCrossed.Remove(this, &SquadController::FinishLineCrossedCallback);
}

void SquadController::Start() {
    canControl = true;
    currentMoveSpeed = moveSpeed;
    initialPosition = transform()->position();
}

void SquadController::Update() {
    if (Quillo::UIManager::IsGame()) MoveForward();
    // A separate test on purpose: a handler of the forward step may change the state.
    if (Quillo::UIManager::IsGame()) UpdateProgressBar();
}

void SquadController::MoveForward() {
    transform()->SetPosition(transform()->position() +
                             glm::vec3(0.f, 0.f, 1.f) * currentMoveSpeed * engine::Time::deltaTime);
}

void SquadController::UpdateProgressBar() {
    const glm::vec3 finish = Quillo::RoadManager::GetFinishPosition();
    const float total = finish.z - initialPosition.z;
    // A road whose finish is at the start has no progress to show; a NaN would reach the HUD.
    if (total == 0.f) return;
    const float remaining = finish.z - transform()->position().z;
    const float progress = (total - remaining) / total;
    if (Quillo::UIManager::updateProgressBarDelegate.HasHandlers())
        Quillo::UIManager::updateProgressBarDelegate.Invoke(progress);
}

void SquadController::StoreClickedPosition() { clickedPosition = transform()->position(); }

void SquadController::GetSlideValue(glm::vec2 slideInput) {
    if (!canControl) return;
    float target = clickedPosition.x + slideInput.x * moveCoefficient;
    const float radius = squadFormation ? squadFormation->GetSquadRadius() : 0.f;
    const float limit = platformWidth * 0.5f - radius;
    // Lower bound first: a squad wider than the road (limit < 0) ends on +limit for most targets.
    if (target < -limit)
        target = -limit;
    else if (target > limit)
        target = limit;
    const glm::vec3 p = transform()->position();
    transform()->SetPosition(Quillo::With(p, p.x + (target - p.x) * 0.3f));
}

void SquadController::SpeedUp() { currentMoveSpeed = moveSpeed; }

void SquadController::SlowDown() { currentMoveSpeed = moveSpeed * 0.25f; }

void SquadController::FinishLineCrossedCallback() {
    canControl = false;
    transform()->SetPosition(Quillo::With(transform()->position(), 0.f));
}

void SquadController::PreventControl() { canControl = false; }
