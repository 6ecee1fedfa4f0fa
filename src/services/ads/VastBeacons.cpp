// Tracking answers are not waited for: the callback holds only the URL for its log line, so
// the beacons may go (the ad ended) while requests are still out.
#include "services/ads/VastBeacons.h"

#include <cmath>
#include <utility>

#include "platform/core/Log.h"
#include "platform/net/Http.h"

namespace Nembra::OrvDigital {
namespace {

void Fire(const std::vector<std::string>& urls, const char* event) {
    for (const std::string& url : urls) {
        engine::Http::Get(url, [url, event](const engine::HttpResult& r) {
            if (!r.ok())
                engine::Log::Info(std::string("VAST ") + event + " beacon failed: " + r.error + " (" + url +
                                  ")");
        });
    }
}

// Sends one event's URLs the first time only.
void FireOnce(bool& sent, const std::vector<std::string>& urls, const char* event) {
    if (sent) return;
    sent = true;
    Fire(urls, event);
}

}  // namespace

VastBeacons::VastBeacons(VastTracking tracking) : tracking_(std::move(tracking)) {}

void VastBeacons::Started() {
    if (started_) return;
    started_ = true;
    Fire(tracking_.impression, "impression");
    Fire(tracking_.start, "start");
}

void VastBeacons::Progress(double seconds, double length) {
    // NaN fails every comparison, so an unknown length or position sends nothing.
    if (!(length > 0.0) || !(seconds >= 0.0) || !std::isfinite(length)) return;
    const double ratio = seconds / length;
    if (ratio >= 0.25) FireOnce(first_, tracking_.firstQuartile, "firstQuartile");
    if (ratio >= 0.5) FireOnce(mid_, tracking_.midpoint, "midpoint");
    if (ratio >= 0.75) FireOnce(third_, tracking_.thirdQuartile, "thirdQuartile");
}

void VastBeacons::Completed() {
    FireOnce(completed_, tracking_.complete, "complete");
}

}  // namespace Nembra::OrvDigital
