// On a button that offers a video for a reward: a press asks the ad bridge for a rewarded ad of
// free shop coins. Ignoring presses while one is in progress, the message when none can be
// delivered and the reward itself are the bridge's.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
}

namespace Nembra::OrvDigital {

class RewardVideoButton : public engine::Component {
  public:
    engine::Ref<engine::Button> button;       // on the same object, found when created
    engine::Event<> rewardVideoWatchedEvent;  // a hook for the scene; not raised

    void Awake() override;
    void OnDestroy() override;
    void WatchRewardedVideo();
};

}  // namespace Nembra::OrvDigital
