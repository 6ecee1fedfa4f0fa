// The run and bonus camera switch and the bonus framing.
#include "bonus/CameraManager.h"

#include <algorithm>

#include "platform/camera/VirtualCamera.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSettings.h"
#include "squad/SquadDetection.h"

void CameraManager::Awake() {
    SquadDetection::OnFinishLineCrossed.Add(this, &CameraManager::EnableBonusCam);
}

void CameraManager::OnDestroy() {
    SquadDetection::OnFinishLineCrossed.Remove(this, &CameraManager::EnableBonusCam);
}

void CameraManager::Start() {
    cameraState = CameraState::Following;
}

void CameraManager::Update() {
    if (cameraState == CameraState::Bonus) ManageBonusState();
}

void CameraManager::EnableBonusCam() {
    if (cameraState != CameraState::Bonus) {  // the run's fog, not one already moved out
        runFogStart_ = engine::RenderSettings::fogStartDistance;
        runFogEnd_ = engine::RenderSettings::fogEndDistance;
    }
    if (engine::GameObject* follow = followCam.Get()) follow->SetActive(false);
    if (engine::GameObject* bonus = bonusCam.Get()) bonus->SetActive(true);
    cameraState = CameraState::Bonus;
}

void CameraManager::ManageBonusState() {
    engine::Transform* squad = runnersParent.Get();
    if (!squad || squad->childCount() == 0) {
        // The last line has stayed on its stair: an empty group would send the view back to the
        // camera rig's own place at the start of the road, so it holds on the runners it framed
        // last, standing on the stairs, and on the squad object once none of them is left.
        std::erase_if(bonusCamTargets, [](const engine::CameraTarget& t) { return !t.target; });
        if (bonusCamTargets.empty() && squad)
            bonusCamTargets.push_back(engine::CameraTarget{squad, 1.f, 1.f});
    } else {
        // Rebuilt every frame, so a released line leaves the framing at once.
        bonusCamTargets.clear();
        for (engine::Transform* child : squad->children())
            bonusCamTargets.push_back(engine::CameraTarget{child, 1.f, 1.f});
    }
    if (engine::CameraTargetGroup* group = targetGroup.Get()) group->targets = bonusCamTargets;
    KeepFogBehindFraming();
}

void CameraManager::KeepFogBehindFraming() {
    engine::CameraTargetGroup* group = targetGroup.Get();
    engine::GameObject* rig = bonusCam.Get();
    engine::VirtualCamera* camera = rig ? rig->GetComponent<engine::VirtualCamera>() : nullptr;
    if (!group || !camera || group->IsEmpty()) return;
    const float farthest =
        glm::length(camera->Desired().position - group->center()) + group->boundingRadius();
    engine::RenderSettings::fogStartDistance = std::max(runFogStart_, farthest);
    engine::RenderSettings::fogEndDistance =
        engine::RenderSettings::fogStartDistance + std::max(0.f, runFogEnd_ - runFogStart_);
}
