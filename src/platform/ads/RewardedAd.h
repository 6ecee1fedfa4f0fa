// A full-screen ad that grants a reward once the player has watched it to the end.
#pragma once
#include <functional>
#include <string>

#include "platform/ads/FullScreenAd.h"
#include "platform/core/Ref.h"

namespace engine {

class RewardedAd : public FullScreenAd {
  public:
    using LoadCallback = std::function<void(Ref<RewardedAd> ad, const AdError* error)>;
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback done);
    // onUserEarnedReward runs on the main thread when the reward is granted: before the closed
    // event, or after it when the network grants late.
    void Show(std::function<void(const Reward&)> onUserEarnedReward);

  private:
    friend class MobileAds;
    friend class FullScreenAd;  // makes it once loaded
    using FullScreenAd::FullScreenAd;
};

}  // namespace engine
