#include "platform/ads/RewardedAd.h"

namespace engine {

void RewardedAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
    AdLoadQuery query;
    query.format = AdFormat::Rewarded;
    query.unitId = unitId;
    LoadAny(
        query,
        [unitId](const AdLoadAnswer& answer) { return new RewardedAd(AdFormat::Rewarded, unitId, answer); },
        [done](FullScreenAd* ad, const AdError* error) { done(static_cast<RewardedAd*>(ad), error); });
}

void RewardedAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    // Without a callback the countdown still runs; nobody is paid.
    Present(onUserEarnedReward ? std::move(onUserEarnedReward) : [](const Reward&) {});
}

}  // namespace engine
