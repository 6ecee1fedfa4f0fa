// Starts the run animation of every runner when play begins and stops it when play ends.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Transform;
}

class SquadAnimator : public engine::Component {
  public:
    // Scene setting: the squad object, whose children are the runners.
    engine::Ref<engine::Transform> runnersParent;

    void Awake() override;
    void OnDestroy() override;

    void StartRunning();
    void StopRunning();
    void StopRunning(int none);  // the level-complete notification's stars count is not needed
};
