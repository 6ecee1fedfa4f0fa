// A full-screen ad shown when the player comes back to the game.
#pragma once
#include <functional>
#include <string>

#include "platform/ads/FullScreenAd.h"
#include "platform/core/Ref.h"

namespace engine {

class AppOpenAd : public FullScreenAd {
  public:
    using LoadCallback = std::function<void(Ref<AppOpenAd> ad, const AdError* error)>;
    static void Load(const std::string& unitId, AdOrientation orientation, const AdRequest& request,
                     LoadCallback done);
    void Show();

  private:
    friend class MobileAds;
    friend class FullScreenAd;  // makes it once loaded
    using FullScreenAd::FullScreenAd;
};

}  // namespace engine
