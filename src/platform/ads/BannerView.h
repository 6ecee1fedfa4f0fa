// A banner strip: made with its unit id, size and position, then loaded; a loaded banner is on
// screen until destroyed. A tap opens its full-screen content; closing that returns to the game.
#pragma once
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/ads/IAdNetwork.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace engine {

class BannerView : public Object {
  public:
    // Made by the SDK, which owns it; Destroy frees it at the SDK's next frame.
    static Ref<BannerView> Create(const std::string& unitId, AdSize size, AdPosition position);
    void LoadAd(const AdRequest& request);
    void Destroy();
    bool isDestroyed() const { return destroyed_; }
    bool isLoaded() const { return loaded_; }
    const std::string& adUnitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

    Event<> OnBannerAdLoaded;
    Event<const AdError&> OnBannerAdLoadFailed;
    Event<> OnAdImpressionRecorded;
    Event<> OnAdClicked;
    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;
    Event<const AdValue&> OnAdPaid;

  private:
    friend class MobileAds;
    BannerView(std::string unitId, AdSize size, AdPosition position);
    void Answered(uint64_t serial, const AdLoadAnswer& answer);
    void Loaded(const AdLoadAnswer& answer);
    void Tapped();
    void ContentClosed();
    uint64_t key() const;

    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    AdCreative creative_;
    std::string adId_;
    uint64_t loadSerial_ = 0;  // a newer load supersedes an older answer
    bool loaded_ = false;
    bool contentOpen_ = false;
    bool destroyed_ = false;
};

}  // namespace engine
