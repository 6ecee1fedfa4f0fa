// A full-screen ad shown at a natural break.
#pragma once
#include <functional>
#include <string>

#include "platform/ads/FullScreenAd.h"
#include "platform/core/Ref.h"

namespace engine {

class InterstitialAd : public FullScreenAd {
  public:
    // An ad, or an error, or neither (the network had nothing to give).
    using LoadCallback = std::function<void(Ref<InterstitialAd> ad, const AdError* error)>;
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback done);
    void Show();

  private:
    friend class MobileAds;
    friend class FullScreenAd;  // makes it once loaded
    using FullScreenAd::FullScreenAd;
};

}  // namespace engine
