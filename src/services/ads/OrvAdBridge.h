// The single entry point through which the game asks for an ad: it applies the ad interval,
// picks the configured provider, and either has the ads SDK show one of its ads or downloads one
// of the configuration's VAST tags for the ad player. It stops game time while an ad is on screen
// and credits the reward of a completed rewarded ad. It survives scene reloads; a copy created by
// a later scene removes itself.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "services/backend/MyEvent.h"
#include "services/backend/Orv_GlobalRef.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Nembra::OrvDigital {

class OrvAdBridge : public engine::Component {
  public:
    static constexpr int kFreeCoinsReward = 3000;

    static inline engine::Ref<OrvAdBridge> instance;
    // Shown when a requested rewarded ad cannot be delivered; assigned in the scene.
    engine::Ref<engine::GameObject> displaymessage;
    // The rewarded request in progress: its kind and the object that asked (may be null).
    static inline RewardType rewardType = RewardType::SHOP_FREE_COINS;
    static inline engine::Ref<engine::Transform> source;
    static inline MyEvent OnGDDLoaded;
    static inline MyEvent OnGDDLoadedReward;
    // A rewarded request is in progress: further ones are ignored, and the next ad that completes
    // is the rewarded one.
    bool loadingrewardad = false;

    // Requests received (normal and rewarded, declined ones too) and ads put on screen, for the
    // run's summary; process-wide, like the bridge.
    static inline int adsRequested = 0;
    static inline int adsShown = 0;
    static inline int sdkAdsShown = 0;  // of adsShown, those the ads SDK showed
    static inline int tagAdsShown = 0;  // and those the tag player showed
    // Normal requests this bridge received.
    int normalRequests = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void LoadAdNormal();
    void LoadAdRewarded(RewardType _rewardType, engine::Ref<engine::Transform> _source);
    void LoadedTagsList(const std::optional<Orv_GlobalRef::TagList>& _tags);
    void SelectLoadAd(const Orv_GlobalRef::TagList& _tags);
    engine::Routine GetRequest(std::string uri);
    void RewardPlayer();

    void OnAdFailedToLoad();
    void OnAdStart();
    void OnAdComplete();
    // Credits a reward the SDK granted after its ad closed, if that ad was settled unrewarded.
    void OnAdRewardEarnedLate();

    // A request may still put an ad on screen: its tag is downloading or the player is loading
    // its media. (An ad on screen is the player's isAdPlaying.)
    bool AdPending() const;

    // "<object name> (Nembra.OrvDigital.OrvAdBridge)", as the log lines name the component.
    std::string ToString() const;
    // The acceptance rule for a downloaded tag body: it holds "</VAST>", and its first "</VAST>"
    // does not stand exactly four characters after its first ">".
    static bool IsVastBody(const std::string& body);

    // The coin tosses and the tag choice draw from a generator of their own; tests seed it.
    static void SeedRandom(uint64_t seed);
    static void ResetStatics();

  private:
    void RewardedRequestFailed();
    // An ad has started and not yet completed or failed: only such an ad can be rewarded, once.
    bool adOnScreen_ = false;
    // The last rewarded request ended with an SDK ad closed before its reward: a reward that
    // still comes for it is credited then, once, unless another rewarded request came since.
    bool lateRewardOwed_ = false;
    static inline int tagDownloads_ = 0;
};

}  // namespace Nembra::OrvDigital
