// Ad settings of the scene and the reward hook. One per scene: unlike the other ad singletons it
// does not survive a reload, and a second one in the same scene removes itself.
#pragma once
#include <cstdint>

#include "core/ServiceRequests.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace Nembra::OrvDigital {

class AdManager : public engine::Component {
  public:
    enum class TargetPlatform : int32_t { Android = 0, IOS = 1 };
    enum class AdNetwork : int32_t { AdMob = 0, Other = 1 };
    enum class CustomBannerPosition : int32_t { BOTTOM = 0, TOP = 1 };

    engine::Event<> rewardVideoWatchedCallback;
    // The reward hook the shop adds its opening to; it lives in the core so the shop can reach
    // it. Nothing raises it: the reward runs through the ad bridge.
    static inline engine::Event<>& onRewardVideoWatched = Quillo::ServiceRequests::rewardVideoWatched;
    // Scene settings, kept for the scene's set-up; not read.
    TargetPlatform targetPlatform = TargetPlatform::Android;
    AdNetwork adNetwork = AdNetwork::AdMob;
    CustomBannerPosition bannerPosition = CustomBannerPosition::BOTTOM;
    bool testMode = false;
    int32_t interstitialFrequency = 0;
    bool enableBanner = false;
    int32_t counter = 0;

    static inline engine::Ref<AdManager> instance;

    void Awake() override;
    void OnDestroy() override;

    static void ResetStatics() { instance = nullptr; }
};

}  // namespace Nembra::OrvDigital
