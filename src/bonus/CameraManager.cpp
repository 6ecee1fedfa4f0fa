// The run and bonus camera switch and the bonus framing.
#include "bonus/CameraManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "squad/SquadDetection.h"

void CameraManager::Awake() { SquadDetection::OnFinishLineCrossed.Add(this, &CameraManager::EnableBonusCam); }

void CameraManager::OnDestroy() { SquadDetection::OnFinishLineCrossed.Remove(this, &CameraManager::EnableBonusCam); }

void CameraManager::Start() { cameraState = CameraState::Following; }

void CameraManager::Update() {
    if (cameraState == CameraState::Bonus) ManageBonusState();
}

void CameraManager::EnableBonusCam() {
    if (engine::GameObject* follow = followCam.Get()) follow->SetActive(false);
    if (engine::GameObject* bonus = bonusCam.Get()) bonus->SetActive(true);
    cameraState = CameraState::Bonus;
}

void CameraManager::ManageBonusState() {
    // Rebuilt every frame, so a released line leaves the framing at once.
    bonusCamTargets.clear();
    if (engine::Transform* squad = runnersParent.Get()) {
        for (engine::Transform* child : squad->children()) bonusCamTargets.push_back(engine::CameraTarget{child, 1.f, 1.f});
    }
    if (engine::CameraTargetGroup* group = targetGroup.Get()) group->targets = bonusCamTargets;
}
