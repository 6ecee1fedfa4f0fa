// What the ad player needs of the ads SDK's formats manager: readiness, show requests and its
// three events (opening, failed to load, closed), which the player forwards as its own. The
// manager is a component on the player's object, made by `factory`; without one (no SDK in this
// build) nothing is ever ready.
#pragma once
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace Nembra::OrvDigital {

class AdmobFormats : public engine::Component {
  public:
    virtual bool CanShowInterstitialAd() const = 0;
    virtual bool CanShowRewardedAd() const = 0;
    virtual void ShowInterstitialAd() = 0;
    // False when nothing was shown; a rewarded ad that is not ready raises OnAdFailedToLoadEvent.
    virtual bool ShowRewardedAd() = 0;
    virtual void ShowAppOpenAd() = 0;
    virtual void CheckRequestBanner() = 0;

    engine::Event<> OnAdFailedToLoadEvent;
    engine::Event<> OnAdOpeningEvent;
    engine::Event<> OnAdClosedEvent;
    // A reward the network granted after its ad had closed: the bridge credits it once.
    engine::Event<> OnRewardEarnedLateEvent;

    // Adds the manager to the given object; empty until an SDK is built in.
    static inline std::function<AdmobFormats*(engine::GameObject&)> factory;
};

}  // namespace Nembra::OrvDigital
