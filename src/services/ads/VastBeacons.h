// Reports an ad's progress to its tracking URLs, as ad players do: fire and forget through the
// engine's HTTP client, a failure only logged. Each event fires at most once per ad.
#pragma once
#include "services/ads/VastDocument.h"

namespace Nembra::OrvDigital {

class VastBeacons {
  public:
    VastBeacons() = default;
    explicit VastBeacons(VastTracking tracking);

    // The ad is on screen: impression and start.
    void Started();
    // Playback position against length: the quartiles as they are passed.
    void Progress(double seconds, double length);
    void Completed();

  private:
    VastTracking tracking_;
    bool started_ = false, first_ = false, mid_ = false, third_ = false, completed_ = false;
};

}  // namespace Nembra::OrvDigital
