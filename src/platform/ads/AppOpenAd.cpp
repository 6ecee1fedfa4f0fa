/*
 * Loads app-open ads through the shared full-screen path and shows them without a reward callback,
 * so showing one never grants a reward.
 */
#include "platform/ads/AppOpenAd.h"

namespace engine {

void AppOpenAd::Load(const std::string& unitId, AdOrientation orientation, const AdRequest&,
                     LoadCallback done) {
    AdLoadQuery query;
    query.format = AdFormat::AppOpen;
    query.unitId = unitId;
    query.orientation = orientation;
    LoadAs<AppOpenAd>(query, std::move(done));
}

void AppOpenAd::Show() {
    Present({});
}

}  // namespace engine
