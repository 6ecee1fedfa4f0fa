/*
 * Builds the interstitial load query and leaves loading, showing and events to the base class,
 * with no reward callback.
 */
#include "platform/ads/InterstitialAd.h"

namespace engine {

void InterstitialAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
    AdLoadQuery query;
    query.format = AdFormat::Interstitial;
    query.unitId = unitId;
    LoadAs<InterstitialAd>(query, std::move(done));
}

void InterstitialAd::Show() {
    Present({});
}

}  // namespace engine
