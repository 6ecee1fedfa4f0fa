/*
 * Ties the button on the same object to the ad bridge: the press handler is added when the
 * component wakes and removed when it is destroyed. Each press looks the bridge up afresh, so
 * without one the press does nothing.
 */
#include "services/ads/RewardVideoButton.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "services/ads/OrvAdBridge.h"

namespace Nembra::OrvDigital {

void RewardVideoButton::Awake() {
    button = gameObject()->GetComponent<engine::Button>();
    if (engine::Button* b = button.Get())
        b->onClick.Add(this, &RewardVideoButton::WatchRewardedVideo);
    else
        engine::Log::Warning("RewardVideoButton on '" + name() + "' has no button to listen to");
}

void RewardVideoButton::OnDestroy() {
    if (engine::Button* b = button.Get()) b->onClick.Remove(this, &RewardVideoButton::WatchRewardedVideo);
}

void RewardVideoButton::WatchRewardedVideo() {
    if (OrvAdBridge* bridge = OrvAdBridge::instance.Get())
        bridge->LoadAdRewarded(RewardType::SHOP_FREE_COINS, nullptr);
}

}  // namespace Nembra::OrvDigital
