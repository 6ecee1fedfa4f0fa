// Squad forward motion, steering clamp and progress report.
#include "squad/SquadController.h"

#include <algorithm>
#include <cmath>

#include "core/VectorExtension.h"
#include "game_flow/RoadManager.h"
#include "game_flow/UIManager.h"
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

void SquadController::StoreClickedPosition() {
    clickedPosition = transform()->position();
}

void SquadController::GetSlideValue(glm::vec2 slideInput) {
    if (!canControl) return;
    float target = clickedPosition.x + slideInput.x * moveCoefficient;
    if (std::isnan(target)) return;  // a broken slide must not leave the squad at NaN for good
    const float radius = squadFormation ? squadFormation->GetSquadRadius() : 0.f;
    // A squad as wide as the road or wider has no room to move: it is held on the centre line,
    // where it overhangs both edges equally, rather than pushed out past one edge.
    const float limit = std::max(0.f, platformWidth * 0.5f - radius);
    target = std::clamp(target, -limit, limit);
    const glm::vec3 p = transform()->position();
    transform()->SetPosition(Quillo::With(p, p.x + (target - p.x) * 0.3f));
}

void SquadController::SpeedUp() {
    currentMoveSpeed = moveSpeed;
}

void SquadController::SlowDown() {
    currentMoveSpeed = moveSpeed * 0.25f;
}

void SquadController::FinishLineCrossedCallback() {
    canControl = false;
    transform()->SetPosition(Quillo::With(transform()->position(), 0.f));
}

void SquadController::PreventControl() {
    canControl = false;
}
