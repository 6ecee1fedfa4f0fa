// The formats manager: initialisation, the banner's cycle, the full-screen formats' load, show and
// retry, and the app-open ad's guards.
#include "services/ads/OrvAdmobManager.h"

#include <charconv>
#include <utility>

#include "platform/ads/MobileAds.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "services/ads/OrvAdBridge.h"
#include "services/backend/Orv_GlobalRef.h"

namespace Nembra::OrvDigital {

namespace {

void Say(const std::string& text) {
    engine::Log::Info("[ADMOB]: " + text);
}

// Shortest text that reads back as the same number: "10", "2.5".
std::string Amount(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

engine::AdOrientation ScreenOrientation() {
    return engine::Screen::width() > engine::Screen::height() ? engine::AdOrientation::Landscape
                                                              : engine::AdOrientation::Portrait;
}

// Destroys the ad a new one replaces, unless it is still on screen (its own close ends it).
template <class Ad, class State>
void Replace(engine::Ref<Ad>& field, std::shared_ptr<State>& fieldState, Ad& ad,
             std::shared_ptr<State> state) {
    Ad* old = field.Get();
    if (old && old != &ad && !(fieldState && fieldState->shown && !fieldState->ended)) old->Destroy();
    field = &ad;
    fieldState = std::move(state);
}

}  // namespace

std::string OrvAdmobManager::PaidLine(const std::string& what, const engine::AdValue& value) {
    return "[ADMOB]: " + what + " (currency: " + value.currencyCode +
           ", value: " + std::to_string(value.valueMicros);
}

void OrvAdmobManager::Start() {
    const std::optional<AdProvider> provider = Orv_GlobalRef::AD_PROVIDER();
    if (provider && *provider == AdProvider::IMA) return;
    engine::MobileAds::SetiOSAppPauseOnBackground(true);
    engine::MobileAds::SetRaiseAdEventsOnMainThread(true);
    engine::Ref<OrvAdmobManager> self(this);
    engine::MobileAds::Initialize([self] {
        if (OrvAdmobManager* manager = self.Get()) manager->OnSdkInitialized();
    });
}

void OrvAdmobManager::OnSdkInitialized() {
    Say("admob initialized");
    if (!startedBannerView) {
        startedBannerView = true;
        RequestBannerAd();
    }
    StartCoroutine(AllowSwitchAd());
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedAd();
    RequestAndLoadAppOpenAd();
}

engine::Routine OrvAdmobManager::AllowSwitchAd() {
    initialRemoveSwitchAd = true;
    co_await engine::Wait::Seconds(kInitialSwitchAdBlockSeconds);
    initialRemoveSwitchAd = false;
}

template <class Ad>
void OrvAdmobManager::RenewIfExpired(engine::Ref<Ad>& field, const std::shared_ptr<ShowState>& state,
                                     void (OrvAdmobManager::*reload)(), const char* what) {
    Ad* ad = field.Get();
    if (!ad || !state || state->shown || state->ended || ad->isDestroyed() || ad->CanShowAd()) return;
    // Loaded, never shown, the SDK up: only its expiry keeps it from the screen.
    state->ended = true;
    Say(std::string(what) + " ad expired.");
    ad->Destroy();
    (this->*reload)();
}

void OrvAdmobManager::Update() {
    if (!engine::MobileAds::IsInitialized()) return;
    RenewIfExpired(interstitialAd, interstitialState_, &OrvAdmobManager::RequestAndLoadInterstitialAd,
                   "Interstitial");
    RenewIfExpired(rewardedAd, rewardedState_, &OrvAdmobManager::RequestAndLoadRewardedAd, "Rewarded");
    RenewIfExpired(appOpenAd, appOpenState_, &OrvAdmobManager::RequestAndLoadAppOpenAd, "AppOpen");
}

void OrvAdmobManager::OnApplicationPause(bool paused) {
    if (paused) return;
    if (!_isShowingAd && !initialRemoveSwitchAd) ShowAppOpenAd();
}

void OrvAdmobManager::OnDestroy() {
    // Nobody would renew, close or reload them once the manager is gone.
    DestroyBannerAd();
    DestroyInterstitialAd();
    if (engine::RewardedAd* ad = rewardedAd.Get()) ad->Destroy();
    DestroyAppOpenAd();
}

void OrvAdmobManager::setBlockAppOpenAd(bool block) {
    if (block) {
        _isShowingAd = true;
        ++blockGeneration_;
        return;
    }
    // A full-screen ad that opens within the 2 s keeps the block it set.
    const uint64_t generation = blockGeneration_;
    Invoke("ResetAdFlag", kAdFlagResetSeconds, [this, generation] {
        if (blockGeneration_ == generation) ResetAdFlag();
    });
}

void OrvAdmobManager::RewardPlayer() {
    if (OrvAdBridge* bridge = OrvAdBridge::instance.Get()) bridge->RewardPlayer();
}

// ---- banner ----

void OrvAdmobManager::CheckRequestBanner() {
    if (startedBannerView) return;
    startedBannerView = true;
    RequestBannerAd();
}

void OrvAdmobManager::RequestBannerAd() {
    Say("Requesting Banner ad.");
    DestroyBannerAd();
    bannerAdPosition = engine::AdPosition::Bottom;
    const engine::AdSize size =
        engine::AdSize::AnchoredAdaptive(ScreenOrientation(), engine::Screen::width());
    engine::Ref<engine::BannerView> banner = engine::BannerView::Create(ID_BannerAd, size, bannerAdPosition);
    bannerView = banner;
    if (!banner) return;
    AttachBannerHandlers(*banner);
    banner->LoadAd(CreateAdRequest());
}

void OrvAdmobManager::ScheduleBannerRenewal() {
    // One renewal pending at a time: a load followed by a tap and close must not leave two.
    CancelInvoke("RequestBannerAd");
    Invoke("RequestBannerAd", kBannerRenewSeconds, [this] { RequestBannerAd(); });
}

void OrvAdmobManager::AttachBannerHandlers(engine::BannerView& banner) {
    engine::Ref<OrvAdmobManager> self(this);
    // Whether this banner's full-screen content has gone up as an opening, not yet closed.
    auto contentOpen = std::make_shared<bool>(false);
    banner.OnBannerAdLoaded.Connect([self] {
        if (OrvAdmobManager* m = self.Get()) {
            Say("Banner ad loaded.");
            m->ScheduleBannerRenewal();
        }
    });
    banner.OnBannerAdLoadFailed.Connect([self](const engine::AdError& error) {
        if (OrvAdmobManager* m = self.Get()) {
            Say("Banner ad failed to load with error: " + error.message);
            m->ScheduleBannerRenewal();
        }
    });
    banner.OnAdImpressionRecorded.Connect([self] {
        if (self) Say("Banner ad recorded an impression.");
    });
    banner.OnAdClicked.Connect([self] {
        if (self) Say("Banner ad recorded a click.");
    });
    banner.OnAdFullScreenContentOpened.Connect([self, contentOpen] {
        OrvAdmobManager* m = self.Get();
        if (!m || *contentOpen) return;
        *contentOpen = true;
        Say("Banner ad opening.");
        m->OnAdOpeningEvent.Invoke();
    });
    banner.OnAdFullScreenContentClosed.Connect([self, contentOpen] {
        OrvAdmobManager* m = self.Get();
        if (!m) return;
        Say("Banner ad closed.");
        // A close whose opening never went up (the banner went first) stops nothing upward.
        if (std::exchange(*contentOpen, false)) m->OnAdClosedEvent.Invoke();
        m->ScheduleBannerRenewal();
    });
    banner.OnAdPaid.Connect([self](const engine::AdValue& value) {
        if (self) engine::Log::Info(PaidLine("Banner ad received a paid event.", value));
    });
}

void OrvAdmobManager::DestroyBannerAd() {
    if (engine::BannerView* banner = bannerView.Get()) banner->Destroy();
}

// ---- interstitial ----

void OrvAdmobManager::RequestAndLoadInterstitialAd() {
    Say("Requesting Interstitial ad.");
    DestroyInterstitialAd();
    engine::Ref<OrvAdmobManager> self(this);
    engine::InterstitialAd::Load(
        ID_InterstitialAd, CreateAdRequest(),
        [self](engine::Ref<engine::InterstitialAd> ad, const engine::AdError* error) {
            OrvAdmobManager* m = self.Get();
            if (!m) {
                if (engine::InterstitialAd* orphan = ad.Get()) orphan->Destroy();
                return;
            }
            if (error) {
                Say("Interstitial ad failed to load with error: " + error->message);
                m->HandleFailedInterstitialRequest();
                return;
            }
            engine::InterstitialAd* loaded = ad.Get();
            if (!loaded) {
                Say("Interstitial ad failed to load.");
                m->ReloadAfterNoFill("RequestAndLoadInterstitialAd",
                                     &OrvAdmobManager::RequestAndLoadInterstitialAd);
                return;
            }
            Say("Interstitial ad loaded.");
            m->InterstitialLoaded(*loaded);
        });
}

void OrvAdmobManager::InterstitialLoaded(engine::InterstitialAd& ad) {
    auto state = std::make_shared<ShowState>();
    Replace(interstitialAd, interstitialState_, ad, state);
    engine::Ref<OrvAdmobManager> self(this);
    ad.OnAdFullScreenContentOpened.Connect([self, state] {
        OrvAdmobManager* m = self.Get();
        if (!m || state->opened || state->ended) return;
        state->opened = true;
        m->setBlockAppOpenAd(true);
        Say("Interstitial ad opening.");
        m->OnAdOpeningEvent.Invoke();
    });
    ad.OnAdFullScreenContentClosed.Connect([self, state] {
        OrvAdmobManager* m = self.Get();
        if (!m || std::exchange(state->ended, true)) return;
        m->setBlockAppOpenAd(false);
        Say("Interstitial ad closed.");
        if (state->opened) m->OnAdClosedEvent.Invoke();
        m->RequestAndLoadInterstitialAd();
    });
    ad.OnAdImpressionRecorded.Connect([self] {
        if (self) Say("Interstitial ad recorded an impression.");
    });
    ad.OnAdClicked.Connect([self] {
        if (self) Say("Interstitial ad recorded a click.");
    });
    ad.OnAdFullScreenContentFailed.Connect([self, state](const engine::AdError& error) {
        OrvAdmobManager* m = self.Get();
        if (!m || std::exchange(state->ended, true)) return;
        m->setBlockAppOpenAd(false);
        Say("Interstitial ad failed to show with error: " + error.message);
        // After an opening game time is stopped: the failure must start it again.
        if (state->opened) m->OnAdFailedToLoadEvent.Invoke();
        m->HandleFailedInterstitialRequest();
    });
    ad.OnAdPaid.Connect([self](const engine::AdValue& value) {
        if (self) engine::Log::Info(PaidLine("Interstitial ad received a paid event.", value));
    });
}

void OrvAdmobManager::ShowInterstitialAd() {
    engine::InterstitialAd* ad = interstitialAd.Get();
    if (!ad || !ad->CanShowAd()) {
        Say("Interstitial ad is not ready yet.");
        return;
    }
    // An interstitial earns nothing: a reward flag left from an earlier rewarded ad must not credit
    // it when it completes a rewarded request still waiting for its tag.
    Orv_GlobalRef::ADMOB_REWARDED = false;
    setBlockAppOpenAd(true);
    if (interstitialState_) interstitialState_->shown = true;
    ad->Show();
}

bool OrvAdmobManager::CanShowInterstitialAd() const {
    const engine::InterstitialAd* ad = interstitialAd.Get();
    return ad && ad->CanShowAd();
}

void OrvAdmobManager::DestroyInterstitialAd() {
    if (engine::InterstitialAd* ad = interstitialAd.Get()) ad->Destroy();
}

// ---- rewarded ----

void OrvAdmobManager::RequestAndLoadRewardedAd() {
    Say("Requesting Rewarded ad.");
    engine::Ref<OrvAdmobManager> self(this);
    engine::RewardedAd::Load(ID_RewardedAd, CreateAdRequest(),
                             [self](engine::Ref<engine::RewardedAd> ad, const engine::AdError* error) {
                                 OrvAdmobManager* m = self.Get();
                                 if (!m) {
                                     if (engine::RewardedAd* orphan = ad.Get()) orphan->Destroy();
                                     return;
                                 }
                                 if (error) {
                                     Say("Rewarded ad failed to load with error: " + error->message);
                                     m->HandleFailedRewardedRequest();
                                     return;
                                 }
                                 engine::RewardedAd* loaded = ad.Get();
                                 if (!loaded) {
                                     Say("Rewarded ad failed to load.");
                                     m->ReloadAfterNoFill("RequestAndLoadRewardedAd",
                                                          &OrvAdmobManager::RequestAndLoadRewardedAd);
                                     return;
                                 }
                                 Say("Rewarded ad loaded.");
                                 m->RewardedLoaded(*loaded);
                             });
}

void OrvAdmobManager::RewardedLoaded(engine::RewardedAd& ad) {
    auto state = std::make_shared<ShowState>();
    Replace(rewardedAd, rewardedState_, ad, state);
    engine::Ref<OrvAdmobManager> self(this);
    ad.OnAdFullScreenContentOpened.Connect([self, state] {
        OrvAdmobManager* m = self.Get();
        if (!m || state->opened || state->ended) return;
        state->opened = true;
        m->setBlockAppOpenAd(true);
        Say("Rewarded ad opening.");
        m->OnAdOpeningEvent.Invoke();
    });
    ad.OnAdFullScreenContentClosed.Connect([self, state] {
        OrvAdmobManager* m = self.Get();
        if (!m || std::exchange(state->ended, true)) return;
        m->setBlockAppOpenAd(false);
        Say("Rewarded ad closed.");
        if (state->opened) m->OnAdClosedEvent.Invoke();
        m->RequestAndLoadRewardedAd();
    });
    ad.OnAdImpressionRecorded.Connect([self] {
        if (self) Say("Rewarded ad recorded an impression.");
    });
    ad.OnAdClicked.Connect([self] {
        if (self) Say("Rewarded ad recorded a click.");
    });
    ad.OnAdFullScreenContentFailed.Connect([self, state](const engine::AdError& error) {
        OrvAdmobManager* m = self.Get();
        if (!m || std::exchange(state->ended, true)) return;
        m->setBlockAppOpenAd(false);
        Say("Rewarded ad failed to show with error: " + error.message);
        m->OnAdFailedToLoadEvent.Invoke();
        m->HandleFailedRewardedRequest();
    });
    ad.OnAdPaid.Connect([self](const engine::AdValue& value) {
        if (self) engine::Log::Info(PaidLine("Rewarded ad received a paid event.", value));
    });
}

bool OrvAdmobManager::ShowRewardedAd() {
    Orv_GlobalRef::ADMOB_REWARDED = false;
    engine::RewardedAd* ad = rewardedAd.Get();
    if (!ad || !ad->CanShowAd()) {
        Say("Rewarded ad is not ready yet.");
        OnAdFailedToLoadEvent.Invoke();
        return false;
    }
    setBlockAppOpenAd(true);
    engine::Ref<OrvAdmobManager> self(this);
    std::shared_ptr<ShowState> state = rewardedState_;
    if (state) state->shown = true;
    ad->Show([self, state](const engine::Reward& reward) {
        if (OrvAdmobManager* m = self.Get()) m->RewardEarned(state, reward);
    });
    return true;
}

void OrvAdmobManager::RewardEarned(const std::shared_ptr<ShowState>& state, const engine::Reward& reward) {
    if (state && std::exchange(state->rewardGranted, true)) return;
    rewarded = true;
    Say("Rewarded ad granted a reward: " + Amount(reward.amount));
    if (state && state->ended) {
        // The bridge settled this ad at its close; the flag may already belong to a newer one.
        OnRewardEarnedLateEvent.Invoke();
        return;
    }
    Orv_GlobalRef::ADMOB_REWARDED = true;
}

bool OrvAdmobManager::CanShowRewardedAd() const {
    const engine::RewardedAd* ad = rewardedAd.Get();
    return ad && ad->CanShowAd();
}

// ---- app-open ----

void OrvAdmobManager::RequestAndLoadAppOpenAd() {
    Say("Requesting AppOpen ad.");
    DestroyAppOpenAd();
    engine::Ref<OrvAdmobManager> self(this);
    engine::AppOpenAd::Load(ID_AppOpenAd, ScreenOrientation(), CreateAdRequest(),
                            [self](engine::Ref<engine::AppOpenAd> ad, const engine::AdError* error) {
                                OrvAdmobManager* m = self.Get();
                                if (!m) {
                                    if (engine::AppOpenAd* orphan = ad.Get()) orphan->Destroy();
                                    return;
                                }
                                if (error) {
                                    Say("AppOpen ad failed to load with error: " + error->message);
                                    m->HandleFailedSwitchRequest();
                                    return;
                                }
                                engine::AppOpenAd* loaded = ad.Get();
                                if (!loaded) {
                                    Say("AppOpen ad failed to load.");
                                    m->ReloadAfterNoFill("RequestAndLoadAppOpenAd",
                                                         &OrvAdmobManager::RequestAndLoadAppOpenAd);
                                    return;
                                }
                                Say("AppOpen ad loaded. Please background the app and return.");
                                m->AppOpenLoaded(*loaded);
                            });
}

void OrvAdmobManager::AppOpenLoaded(engine::AppOpenAd& ad) {
    auto state = std::make_shared<ShowState>();
    Replace(appOpenAd, appOpenState_, ad, state);
    appOpenExpireTime = engine::LocalClock::Now() + APPOPEN_TIMEOUT;
    engine::Ref<OrvAdmobManager> self(this);
    ad.OnAdFullScreenContentOpened.Connect([self, state] {
        OrvAdmobManager* m = self.Get();
        if (!m || state->opened || state->ended) return;
        state->opened = true;
        m->setBlockAppOpenAd(true);
        Say("AppOpen ad opening.");
    });
    ad.OnAdFullScreenContentClosed.Connect([self, state] {
        OrvAdmobManager* m = self.Get();
        if (!m || std::exchange(state->ended, true)) return;
        m->setBlockAppOpenAd(false);
        Say("AppOpen ad closed.");
        m->RequestAndLoadAppOpenAd();
    });
    ad.OnAdImpressionRecorded.Connect([self] {
        if (self) Say("AppOpen ad recorded an impression.");
    });
    ad.OnAdClicked.Connect([self] {
        if (self) Say("AppOpen ad recorded a click.");
    });
    ad.OnAdFullScreenContentFailed.Connect([self, state](const engine::AdError& error) {
        OrvAdmobManager* m = self.Get();
        if (!m || std::exchange(state->ended, true)) return;
        m->setBlockAppOpenAd(false);
        Say("AppOpen ad failed to show with error: " + error.message);
        m->HandleFailedSwitchRequest();
    });
    ad.OnAdPaid.Connect([self](const engine::AdValue& value) {
        if (self) engine::Log::Info(PaidLine("AppOpen ad received a paid event.", value));
    });
}

bool OrvAdmobManager::IsAppOpenAdAvailable() {
    const engine::AppOpenAd* ad = appOpenAd.Get();
    if (!ad || !ad->CanShowAd() || _isShowingAd) return false;
    if (engine::LocalClock::Now() < appOpenExpireTime) return true;
    HandleFailedSwitchRequest();
    return false;
}

bool OrvAdmobManager::CanShowAppOpenAd() {
    return IsAppOpenAdAvailable();
}

void OrvAdmobManager::ShowAppOpenAd() {
    engine::Log::Info("checking if can show app open ad");
    if (!IsAppOpenAdAvailable()) {
        Say("appopen ad is not ready yet.");
        return;
    }
    engine::Log::Info("showing app open ad");
    setBlockAppOpenAd(true);
    if (appOpenState_) appOpenState_->shown = true;
    appOpenAd->Show();
}

void OrvAdmobManager::DestroyAppOpenAd() {
    if (engine::AppOpenAd* ad = appOpenAd.Get()) ad->Destroy();
    appOpenAd = nullptr;
}

// ---- retry ----

void OrvAdmobManager::RetryAfterFailure(Backoff state, void (OrvAdmobManager::*reload)(),
                                        void (OrvAdmobManager::*reset)()) {
    if (state.pending) return;
    if (++state.attempts < kFailuresBeforeRest) {
        (this->*reload)();
        return;
    }
    state.attempts = 0;
    state.pending = true;
    Invoke(state.reloadName, kRetryRestSeconds, [this, reload] { (this->*reload)(); });
    Invoke(state.resetName, kRetryRestSeconds, [this, reset] { (this->*reset)(); });
}

void OrvAdmobManager::ReloadAfterNoFill(const char* reloadName, void (OrvAdmobManager::*reload)()) {
    // Without it one empty answer would leave the format without ads for the rest of the session.
    if (IsInvoking(reloadName)) return;
    Invoke(reloadName, kRetryRestSeconds, [this, reload] { (this->*reload)(); });
}

void OrvAdmobManager::HandleFailedInterstitialRequest() {
    RetryAfterFailure({failedInterstitialRequestAttempts, pendingInterstitialRequest,
                       "RequestAndLoadInterstitialAd", "ResetInterstitialRequestFlag"},
                      &OrvAdmobManager::RequestAndLoadInterstitialAd,
                      &OrvAdmobManager::ResetInterstitialRequestFlag);
}

void OrvAdmobManager::HandleFailedRewardedRequest() {
    RetryAfterFailure({failedRewardedRequestAttempts, pendingRewardedRequest, "RequestAndLoadRewardedAd",
                       "ResetRewardedRequestFlag"},
                      &OrvAdmobManager::RequestAndLoadRewardedAd, &OrvAdmobManager::ResetRewardedRequestFlag);
}

void OrvAdmobManager::HandleFailedSwitchRequest() {
    RetryAfterFailure({failedSwitchRequestAttempts, pendingSwitchRequest, "RequestAndLoadAppOpenAd",
                       "ResetSwitchRequestFlag"},
                      &OrvAdmobManager::RequestAndLoadAppOpenAd, &OrvAdmobManager::ResetSwitchRequestFlag);
}

}  // namespace Nembra::OrvDigital
