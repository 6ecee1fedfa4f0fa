#include "platform/ads/RewardedAd.h"

namespace engine {

void RewardedAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
    AdLoadQuery query;
    query.format = AdFormat::Rewarded;
    query.unitId = unitId;
    LoadAs<RewardedAd>(query, std::move(done));
}

void RewardedAd::Show(std::function<void(const Reward&)> onUserEarnedReward) {
    // Without a callback the countdown still runs; nobody is paid.
    Present(onUserEarnedReward ? std::move(onUserEarnedReward) : [](const Reward&) {});
}

}  // namespace engine
