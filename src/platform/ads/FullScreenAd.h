// What the interstitial, rewarded and app-open ads share: "can show", destroy, and the events of
// a shown ad. An ad shows once; events come on the main thread from the SDK's queue, never from
// inside the call that caused them. Held through Ref<T>: Destroy silences it at once and the SDK
// frees it at its next frame, after which handles read null.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/ads/IAdNetwork.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace engine {

class FullScreenAd : public Object {
  public:
    // Loaded, not shown yet, not destroyed, not expired, and the SDK initialised.
    bool CanShowAd() const;
    // An ad on screen is taken down first, with its closed event, so nobody waits for it.
    void Destroy();
    bool isDestroyed() const { return destroyed_; }
    const std::string& adUnitId() const { return unitId_; }
    AdFormat format() const { return format_; }

    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;
    Event<const AdError&> OnAdFullScreenContentFailed;
    Event<> OnAdImpressionRecorded;
    Event<> OnAdClicked;
    Event<const AdValue&> OnAdPaid;

  protected:
    FullScreenAd(AdFormat format, std::string unitId, const AdLoadAnswer& answer);
    // Puts the creative on screen; the events follow on the queue. onReward: rewarded ads only.
    void Present(std::function<void(const Reward&)> onReward);

    // Asks the network, then on the SDK's queue: done(the new ad, null), done(null, error) or
    // done(null, null) for no fill.
    template <class T>
    static void LoadAs(const AdLoadQuery& query, std::function<void(Ref<T>, const AdError*)> done) {
        LoadAny(
            query,
            [format = query.format, unitId = query.unitId](const AdLoadAnswer& answer) -> FullScreenAd* {
                return new T(format, unitId, answer);
            },
            [done = std::move(done)](FullScreenAd* ad, const AdError* error) {
                done(static_cast<T*>(ad), error);
            });
    }

  private:
    using Maker = std::function<FullScreenAd*(const AdLoadAnswer&)>;
    static void LoadAny(const AdLoadQuery& query, Maker make,
                        std::function<void(FullScreenAd*, const AdError*)> done);
    // Queues fn for this ad's next event; dropped if the ad is destroyed by then.
    void PostEvent(std::function<void(FullScreenAd&)> fn);
    void FailToShow(const std::string& message);
    void RewardTime();
    void Closed();
    void GrantReward();
    void Report(AdReportKind kind) const;

    AdFormat format_;
    std::string unitId_;
    AdLoadAnswer answer_;
    std::chrono::system_clock::time_point expiresAt_;
    std::function<void(const Reward&)> onReward_;
    bool shown_ = false;
    bool onScreen_ = false;
    bool rewardDue_ = false;  // the countdown ended; for a late-granting network, paid after the close
    bool destroyed_ = false;
};

}  // namespace engine
