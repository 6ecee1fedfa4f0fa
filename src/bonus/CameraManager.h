// Switches the view from the follow camera to the bonus camera at the finish line, and keeps
// the bonus camera's target group on the runners still in the pyramid (on the last ones once
// it is empty) and the fog behind them.
#pragma once
#include <vector>

#include "platform/camera/CameraTargetGroup.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

enum class CameraState : int { Following = 0, Bonus = 1 };

class CameraManager : public engine::Component {
  public:
    CameraState cameraState = CameraState::Following;

    // Scene settings.
    engine::Ref<engine::GameObject> followCam;
    engine::Ref<engine::GameObject> bonusCam;
    engine::Ref<engine::CameraTargetGroup> targetGroup;
    engine::Ref<engine::Transform> runnersParent;

    std::vector<engine::CameraTarget> bonusCamTargets;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void EnableBonusCam();
    void ManageBonusState();

  private:
    // A tall pyramid puts the bonus camera far back, past the run's fog, which would hide all
    // of it: the fog moves out to start behind the framed runners, keeping its depth.
    void KeepFogBehindFraming();

    float runFogStart_ = 0.f;
    float runFogEnd_ = 0.f;
};
