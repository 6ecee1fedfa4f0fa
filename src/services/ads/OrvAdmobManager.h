// The ads SDK's formats: a bottom banner renewed every 20 s, and one interstitial, rewarded and
// app-open ad kept loaded at all times, shown on request and reloaded after every show. Failed
// loads are retried five at a time, then after a 20 s rest. The app-open ad is shown when the
// player returns to the game, never in the first seconds after start nor over (or just after)
// another full-screen ad. Opening, failure and close go up through AdmobFormats' events.
//
// Every ad event comes on the main thread from the SDK's queue; the delayed calls and the waits
// run on game time.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/ads/AppOpenAd.h"
#include "platform/ads/BannerView.h"
#include "platform/ads/InterstitialAd.h"
#include "platform/ads/RewardedAd.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "services/ads/AdmobFormats.h"

namespace Nembra::OrvDigital {

class OrvAdmobManager : public AdmobFormats {
  public:
    // Ad unit ids used when whoever adds the component sets none.
    static constexpr const char* kDefaultBannerId = "/6499,7311/tumbleguard_banner";
    static constexpr const char* kDefaultInterstitialId = "/6499,7311/tumbleguard_interstitial";
    static constexpr const char* kDefaultRewardedId = "/6499,7311/tumbleguard_rewarded";
    static constexpr const char* kDefaultAppOpenId = "/6499,7311/tumbleguard_app_open";

    static constexpr float kBannerRenewSeconds = 20.f;
    static constexpr int kFailuresBeforeRest = 5;
    static constexpr float kRetryRestSeconds = 20.f;
    static constexpr float kInitialSwitchAdBlockSeconds = 5.f;
    static constexpr float kAdFlagResetSeconds = 2.f;

    engine::AdPosition bannerAdPosition = engine::AdPosition::Bottom;
    // Set by whoever adds the component, before its first frame.
    std::string ID_BannerAd = kDefaultBannerId;
    std::string ID_InterstitialAd = kDefaultInterstitialId;
    std::string ID_RewardedAd = kDefaultRewardedId;
    std::string ID_AppOpenAd = kDefaultAppOpenId;

    static constexpr std::chrono::hours APPOPEN_TIMEOUT{4};
    engine::LocalClock::TimePoint appOpenExpireTime{};

    engine::Ref<engine::BannerView> bannerView;
    engine::Ref<engine::InterstitialAd> interstitialAd;
    engine::Ref<engine::RewardedAd> rewardedAd;
    engine::Ref<engine::AppOpenAd> appOpenAd;

    bool rewarded = false;              // a reward was granted once; nothing reads it
    bool _isShowingAd = false;          // a full-screen ad is (or within 2 s was) on screen: blockAppOpenAd
    bool initialRemoveSwitchAd = true;  // no app-open ad in the first seconds after start
    // Kept for the banner settings' shape; the banner's cycle uses kBannerRenewSeconds.
    float lastBannerRequestTime = -1.f;
    float bannerRequestInterval = 60.f;
    bool startedBannerView = false;
    int32_t failedInterstitialRequestAttempts = 0;
    bool pendingInterstitialRequest = false;
    int32_t failedRewardedRequestAttempts = 0;
    bool pendingRewardedRequest = false;
    int32_t failedSwitchRequestAttempts = 0;
    bool pendingSwitchRequest = false;

    void Start() override;
    // Replaces a held ad the network's expiry made unshowable before anyone asked to show it.
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    bool ShowRewardedAd() override;
    void ShowInterstitialAd() override;
    void ShowAppOpenAd() override;
    bool CanShowInterstitialAd() const override;
    bool CanShowRewardedAd() const override;
    bool CanShowAppOpenAd();
    // An expired app-open ad is replaced here (through the retry rule) and reads as unavailable.
    bool IsAppOpenAdAvailable();

    void RequestBannerAd();
    void CheckRequestBanner() override;
    void RequestAndLoadInterstitialAd();
    void RequestAndLoadRewardedAd();
    void RequestAndLoadAppOpenAd();
    static engine::AdRequest CreateAdRequest() { return {}; }

    void DestroyBannerAd();
    void DestroyInterstitialAd();
    void DestroyAppOpenAd();

    void HandleFailedInterstitialRequest();
    void HandleFailedRewardedRequest();
    void HandleFailedSwitchRequest();
    void ResetInterstitialRequestFlag() { pendingInterstitialRequest = false; }
    void ResetRewardedRequestFlag() { pendingRewardedRequest = false; }
    void ResetSwitchRequestFlag() { pendingSwitchRequest = false; }

    bool blockAppOpenAd() const { return _isShowingAd; }
    // True holds at once; false lets go 2 s later, unless a full-screen ad opened meanwhile.
    void setBlockAppOpenAd(bool block);
    void ResetAdFlag() { _isShowingAd = false; }

    // The bridge's reward for a completed rewarded ad; the bridge grants it on the closed event.
    void RewardPlayer();
    // Holds the app-open ad back for the first seconds of game time.
    engine::Routine AllowSwitchAd();

    // "[ADMOB]: <what> (currency: <code>, value: <micros>"
    static std::string PaidLine(const std::string& what, const engine::AdValue& value);

  private:
    // What one ad has told so far, so that each ad opens and ends at most once upward.
    struct ShowState {
        bool shown = false;   // a show was asked for
        bool opened = false;  // its opening went up
        bool ended = false;   // closed, failed to show, or retired unshown
        bool rewardGranted = false;
    };
    // What sets one full-screen format apart from the other two; its load, its ad's events, its
    // expiry and its retry rule are shared.
    template <class Ad>
    struct FullScreenFormat {
        const char* word;  // names the format in its log lines: "Interstitial"
        const char* loadedLine;
        std::string OrvAdmobManager::*unitId;
        engine::Ref<Ad> OrvAdmobManager::*ad;
        std::shared_ptr<ShowState> OrvAdmobManager::*state;
        void (OrvAdmobManager::*reload)();
        const char* reloadName;  // the delayed reload's name: one pending at a time
        // Ends the held ad before a new load; null keeps it until the new one replaces it.
        void (OrvAdmobManager::*destroyBeforeLoad)();
        int32_t OrvAdmobManager::*failedAttempts;
        bool OrvAdmobManager::*pendingRequest;
        void (OrvAdmobManager::*resetPending)();
        const char* resetName;
        // Opening, close and a failure after an opening go up through AdmobFormats' events.
        bool raisesEvents;
        // A failure to show goes up even without an opening: a rewarded request waits for its answer.
        bool everyShowFailureRaises;
    };
    static const FullScreenFormat<engine::InterstitialAd> kInterstitialFormat;
    static const FullScreenFormat<engine::RewardedAd> kRewardedFormat;
    static const FullScreenFormat<engine::AppOpenAd> kAppOpenFormat;

    void OnSdkInitialized();
    template <class Ad>
    void RequestAndLoad(const FullScreenFormat<Ad>& format);
    template <class Ad>
    void Loaded(const FullScreenFormat<Ad>& format, Ad& ad);
    template <class Ad>
    void RetryAfterFailure(const FullScreenFormat<Ad>& format);
    // A load answered with nothing: tried again after the rest, as after failures.
    void ReloadAfterNoFill(const char* reloadName, void (OrvAdmobManager::*reload)());
    void ScheduleBannerRenewal();
    void AttachBannerHandlers(engine::BannerView& banner);
    void RewardEarned(const std::shared_ptr<ShowState>& state, const engine::Reward& reward);
    template <class Ad>
    void RenewIfExpired(const FullScreenFormat<Ad>& format);

    // Counts full-screen openings, so a pending reset of the block can tell one came since.
    uint64_t blockGeneration_ = 0;
    // What the held ad of each full-screen format has told.
    std::shared_ptr<ShowState> interstitialState_;
    std::shared_ptr<ShowState> rewardedState_;
    std::shared_ptr<ShowState> appOpenState_;
};

}  // namespace Nembra::OrvDigital
