#include "platform/ads/AppOpenAd.h"

namespace engine {

void AppOpenAd::Load(const std::string& unitId, AdOrientation orientation, const AdRequest&,
                     LoadCallback done) {
    AdLoadQuery query;
    query.format = AdFormat::AppOpen;
    query.unitId = unitId;
    query.orientation = orientation;
    LoadAny(
        query,
        [unitId](const AdLoadAnswer& answer) { return new AppOpenAd(AdFormat::AppOpen, unitId, answer); },
        [done](FullScreenAd* ad, const AdError* error) { done(static_cast<AppOpenAd*>(ad), error); });
}

void AppOpenAd::Show() {
    Present({});
}

}  // namespace engine
