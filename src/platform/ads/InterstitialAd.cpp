#include "platform/ads/InterstitialAd.h"

namespace engine {

void InterstitialAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
    AdLoadQuery query;
    query.format = AdFormat::Interstitial;
    query.unitId = unitId;
    LoadAny(
        query,
        [unitId](const AdLoadAnswer& answer) {
            return new InterstitialAd(AdFormat::Interstitial, unitId, answer);
        },
        [done](FullScreenAd* ad, const AdError* error) { done(static_cast<InterstitialAd*>(ad), error); });
}

void InterstitialAd::Show() {
    Present({});
}

}  // namespace engine
