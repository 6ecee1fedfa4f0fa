// The formats manager: initialisation, the banner's cycle, the full-screen formats' load, show and
// retry, and the app-open ad's guards.
#include "services/ads/OrvAdmobManager.h"

#include <charconv>
#include <type_traits>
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
    // The shortest round-trip form of a double needs at most 24 characters, so 32 suffice.
    // to_chars writes no terminating zero, which is why the string is built from the end pointer.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

engine::AdOrientation ScreenOrientation() {
    // The comparison is strict, so a square screen counts as portrait: 1920 by 1080 gives
    // landscape, 1080 by 1080 portrait.
    return engine::Screen::width() > engine::Screen::height() ? engine::AdOrientation::Landscape
                                                              : engine::AdOrientation::Portrait;
}

// Destroys the ad a new one replaces, unless it is still on screen (its own close ends it).
template <class Ad, class State>
void Replace(engine::Ref<Ad>& field, std::shared_ptr<State>& fieldState, Ad& ad,
             std::shared_ptr<State> state) {
    // A missing state counts as not on screen, so the old ad is destroyed. An ad left on screen
    // keeps working after it loses the field, because its handlers hold their own share of its
    // state.
    Ad* old = field.Get();
    if (old && old != &ad && !(fieldState && fieldState->shown && !fieldState->ended)) old->Destroy();
    field = &ad;
    fieldState = std::move(state);
}

// Only the app-open ad is loaded for the screen's orientation.
template <class Ad>
void LoadAd(const std::string& unitId, typename Ad::LoadCallback done) {
    // The choice must be made at compile time: the app-open Load takes an orientation the others
    // lack, so a plain if would not compile for every format.
    if constexpr (std::is_same_v<Ad, engine::AppOpenAd>) {
        Ad::Load(unitId, ScreenOrientation(), OrvAdmobManager::CreateAdRequest(), std::move(done));
    } else {
        Ad::Load(unitId, OrvAdmobManager::CreateAdRequest(), std::move(done));
    }
}

}  // namespace

std::string OrvAdmobManager::PaidLine(const std::string& what, const engine::AdValue& value) {
    return "[ADMOB]: " + what + " (currency: " + value.currencyCode +
           ", value: " + std::to_string(value.valueMicros);
}

void OrvAdmobManager::Start() {
    const std::optional<AdProvider> provider = Orv_GlobalRef::AD_PROVIDER();
    // Only a configured IMA provider skips the SDK. With no configuration yet, the SDK is still
    // initialised.
    if (provider && *provider == AdProvider::IMA) return;
    engine::MobileAds::SetiOSAppPauseOnBackground(true);
    // The handlers below change the manager's fields and raise game events without any lock, so
    // they depend on running on the main thread.
    engine::MobileAds::SetRaiseAdEventsOnMainThread(true);
    // Initialisation may finish after the manager is gone, so the callback looks it up again
    // instead of using a raw pointer.
    engine::Ref<OrvAdmobManager> self(this);
    engine::MobileAds::Initialize([self] {
        if (OrvAdmobManager* manager = self.Get()) manager->OnSdkInitialized();
    });
}

void OrvAdmobManager::OnSdkInitialized() {
    Say("admob initialized");
    // CheckRequestBanner shares this flag. Whichever runs first makes the first banner request,
    // and the other leaves the running cycle alone.
    if (!startedBannerView) {
        startedBannerView = true;
        RequestBannerAd();
    }
    StartCoroutine(AllowSwitchAd());
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedAd();
    RequestAndLoadAppOpenAd();
}

// Keeps OnApplicationPause from showing an app-open ad during the first seconds after
// initialisation. ShowAppOpenAd itself does not look at this flag.
engine::Routine OrvAdmobManager::AllowSwitchAd() {
    initialRemoveSwitchAd = true;
    co_await engine::Wait::Seconds(kInitialSwitchAdBlockSeconds);
    initialRemoveSwitchAd = false;
}

void OrvAdmobManager::Update() {
    // RenewIfExpired takes a loaded ad that cannot be shown for an expired one, a conclusion that
    // holds only once the SDK is up.
    if (!engine::MobileAds::IsInitialized()) return;
    RenewIfExpired(kInterstitialFormat);
    RenewIfExpired(kRewardedFormat);
    RenewIfExpired(kAppOpenFormat);
}

void OrvAdmobManager::OnApplicationPause(bool paused) {
    if (paused) return;
    // _isShowingAd stays set for a short while after a full-screen ad closes, so coming back from
    // that ad does not bring up an app-open ad right behind it.
    if (!_isShowingAd && !initialRemoveSwitchAd) ShowAppOpenAd();
}

void OrvAdmobManager::OnDestroy() {
    // Nobody would renew, close or reload them once the manager is gone.
    DestroyBannerAd();
    DestroyInterstitialAd();
    if (engine::RewardedAd* ad = rewardedAd.Get()) ad->Destroy();
    DestroyAppOpenAd();
}

// Blocking takes effect at once, unblocking after a delay. Each block raises the generation, which
// voids resets scheduled earlier: if a close schedules its reset at generation 5 and another ad
// blocks one second later, making it 6, the reset finds 5 is no longer current and leaves the flag
// set.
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

// One turn of the banner's cycle: the old banner goes, a new one is created and loaded, and its
// load, failure or close schedules the next turn through ScheduleBannerRenewal.
void OrvAdmobManager::RequestBannerAd() {
    Say("Requesting Banner ad.");
    DestroyBannerAd();
    bannerAdPosition = engine::AdPosition::Bottom;
    const engine::AdSize size =
        engine::AdSize::AnchoredAdaptive(ScreenOrientation(), engine::Screen::width());
    engine::Ref<engine::BannerView> banner = engine::BannerView::Create(ID_BannerAd, size, bannerAdPosition);
    bannerView = banner;
    if (!banner) return;
    // Connected before the load starts, so that even an immediate result reaches the handlers and
    // keeps the cycle going.
    AttachBannerHandlers(*banner);
    banner->LoadAd(CreateAdRequest());
}

// Each call restarts the wait, so the renewal is timed from the banner's latest load, failure or
// close, not from the first of them.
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
    // A failed banner raises no failure event, since no game request waits for it. It simply waits
    // for the next renewal, like a loaded one.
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
        // A repeated opening is dropped, so each opening passed upward is matched by at most one
        // close.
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

// ---- full-screen formats: load, events, expiry and retry ----

const OrvAdmobManager::FullScreenFormat<engine::InterstitialAd> OrvAdmobManager::kInterstitialFormat{
    .word = "Interstitial",
    .loadedLine = "Interstitial ad loaded.",
    .unitId = &OrvAdmobManager::ID_InterstitialAd,
    .ad = &OrvAdmobManager::interstitialAd,
    .state = &OrvAdmobManager::interstitialState_,
    .reload = &OrvAdmobManager::RequestAndLoadInterstitialAd,
    .reloadName = "RequestAndLoadInterstitialAd",
    .destroyBeforeLoad = &OrvAdmobManager::DestroyInterstitialAd,
    .failedAttempts = &OrvAdmobManager::failedInterstitialRequestAttempts,
    .pendingRequest = &OrvAdmobManager::pendingInterstitialRequest,
    .resetPending = &OrvAdmobManager::ResetInterstitialRequestFlag,
    .resetName = "ResetInterstitialRequestFlag",
    .raisesEvents = true,
    .everyShowFailureRaises = false,
};

// The bridge ignores new rewarded requests until the current one is settled, so every show failure
// is raised here, even one before the opening; otherwise that request would stay open. Nothing is
// destroyed before loading: the previous ad stays until Replace puts the new one in its place.
const OrvAdmobManager::FullScreenFormat<engine::RewardedAd> OrvAdmobManager::kRewardedFormat{
    .word = "Rewarded",
    .loadedLine = "Rewarded ad loaded.",
    .unitId = &OrvAdmobManager::ID_RewardedAd,
    .ad = &OrvAdmobManager::rewardedAd,
    .state = &OrvAdmobManager::rewardedState_,
    .reload = &OrvAdmobManager::RequestAndLoadRewardedAd,
    .reloadName = "RequestAndLoadRewardedAd",
    .destroyBeforeLoad = nullptr,
    .failedAttempts = &OrvAdmobManager::failedRewardedRequestAttempts,
    .pendingRequest = &OrvAdmobManager::pendingRewardedRequest,
    .resetPending = &OrvAdmobManager::ResetRewardedRequestFlag,
    .resetName = "ResetRewardedRequestFlag",
    .raisesEvents = true,
    .everyShowFailureRaises = true,
};

// Shown by the manager itself on the player's return, for no request of the game's: nothing upward
// waits on it.
const OrvAdmobManager::FullScreenFormat<engine::AppOpenAd> OrvAdmobManager::kAppOpenFormat{
    .word = "AppOpen",
    .loadedLine = "AppOpen ad loaded. Please background the app and return.",
    .unitId = &OrvAdmobManager::ID_AppOpenAd,
    .ad = &OrvAdmobManager::appOpenAd,
    .state = &OrvAdmobManager::appOpenState_,
    .reload = &OrvAdmobManager::RequestAndLoadAppOpenAd,
    .reloadName = "RequestAndLoadAppOpenAd",
    .destroyBeforeLoad = &OrvAdmobManager::DestroyAppOpenAd,
    .failedAttempts = &OrvAdmobManager::failedSwitchRequestAttempts,
    .pendingRequest = &OrvAdmobManager::pendingSwitchRequest,
    .resetPending = &OrvAdmobManager::ResetSwitchRequestFlag,
    .resetName = "ResetSwitchRequestFlag",
    .raisesEvents = false,
    .everyShowFailureRaises = false,
};

// The load shared by the three formats, which differ only in the member pointers of their table.
// It ends in one of three ways: an error goes to RetryAfterFailure, an answer with neither ad nor
// error to ReloadAfterNoFill, and an ad to Loaded.
template <class Ad>
void OrvAdmobManager::RequestAndLoad(const FullScreenFormat<Ad>& format) {
    const std::string word = format.word;
    Say("Requesting " + word + " ad.");
    if (format.destroyBeforeLoad) (this->*format.destroyBeforeLoad)();
    engine::Ref<OrvAdmobManager> self(this);
    // The format tables are static constants, so the pointer is still valid whenever the callback
    // arrives.
    const FullScreenFormat<Ad>* f = &format;
    LoadAd<Ad>(this->*format.unitId, [self, f, word](engine::Ref<Ad> ad, const engine::AdError* error) {
        OrvAdmobManager* m = self.Get();
        if (!m) {
            // With the manager gone nobody else would take this ad, so it is destroyed here.
            if (Ad* orphan = ad.Get()) orphan->Destroy();
            return;
        }
        if (error) {
            Say(word + " ad failed to load with error: " + error->message);
            m->RetryAfterFailure(*f);
            return;
        }
        Ad* loaded = ad.Get();
        if (!loaded) {
            Say(word + " ad failed to load.");
            m->ReloadAfterNoFill(f->reloadName, f->reload);
            return;
        }
        Say(f->loadedLine);
        m->Loaded(*f, *loaded);
    });
}

// Stores the new ad and connects its events. The handlers share one ShowState with the manager's
// field, so an ad that has since been replaced still judges its events by its own history.
template <class Ad>
void OrvAdmobManager::Loaded(const FullScreenFormat<Ad>& format, Ad& ad) {
    auto state = std::make_shared<ShowState>();
    Replace(this->*format.ad, this->*format.state, ad, state);
    if constexpr (std::is_same_v<Ad, engine::AppOpenAd>) {
        // The lifetime counts from the moment of loading. IsAppOpenAdAvailable compares against it
        // before each show.
        appOpenExpireTime = engine::LocalClock::Now() + APPOPEN_TIMEOUT;
    }
    engine::Ref<OrvAdmobManager> self(this);
    const FullScreenFormat<Ad>* f = &format;
    const std::string word = format.word;
    ad.OnAdFullScreenContentOpened.Connect([self, state, f, word] {
        OrvAdmobManager* m = self.Get();
        // An opening that repeats, or that arrives after the ad has ended, must not stop game time
        // again, because no further close would follow to restart it.
        if (!m || state->opened || state->ended) return;
        state->opened = true;
        m->setBlockAppOpenAd(true);
        Say(word + " ad opening.");
        if (f->raisesEvents) m->OnAdOpeningEvent.Invoke();
    });
    ad.OnAdFullScreenContentClosed.Connect([self, state, f, word] {
        OrvAdmobManager* m = self.Get();
        // Close, show failure and expiry all set this flag, and the first one wins. A second
        // ending would otherwise raise another event and start another load.
        if (!m || std::exchange(state->ended, true)) return;
        m->setBlockAppOpenAd(false);
        Say(word + " ad closed.");
        // The close is passed upward before the reload. For a rewarded ad this is where the bridge
        // reads ADMOB_REWARDED and credits its 3000 coins if the flag is set.
        if (f->raisesEvents && state->opened) m->OnAdClosedEvent.Invoke();
        (m->*f->reload)();
    });
    ad.OnAdImpressionRecorded.Connect([self, word] {
        if (self) Say(word + " ad recorded an impression.");
    });
    ad.OnAdClicked.Connect([self, word] {
        if (self) Say(word + " ad recorded a click.");
    });
    ad.OnAdFullScreenContentFailed.Connect([self, state, f, word](const engine::AdError& error) {
        OrvAdmobManager* m = self.Get();
        if (!m || std::exchange(state->ended, true)) return;
        // Lifts the block set when the show was requested; a failed show brings no close that
        // would do it.
        m->setBlockAppOpenAd(false);
        Say(word + " ad failed to show with error: " + error.message);
        // After an opening game time is stopped: the failure must start it again.
        if (f->raisesEvents && (state->opened || f->everyShowFailureRaises)) {
            m->OnAdFailedToLoadEvent.Invoke();
        }
        // A failed show counts toward the same limit as a failed load.
        m->RetryAfterFailure(*f);
    });
    ad.OnAdPaid.Connect([self, word](const engine::AdValue& value) {
        if (self) engine::Log::Info(PaidLine(word + " ad received a paid event.", value));
    });
}

// Replaces an ad that expired while waiting. It runs every frame, so it must do nothing in all
// other cases.
template <class Ad>
void OrvAdmobManager::RenewIfExpired(const FullScreenFormat<Ad>& format) {
    Ad* ad = (this->*format.ad).Get();
    const std::shared_ptr<ShowState>& state = this->*format.state;
    // An ad that is on screen or already used cannot be shown either, yet it is not expired: its
    // own close or failure handler starts the next load.
    if (!ad || !state || state->shown || state->ended || ad->isDestroyed() || ad->CanShowAd()) return;
    // Loaded, never shown, the SDK up: only its expiry keeps it from the screen.
    state->ended = true;
    Say(std::string(format.word) + " ad expired.");
    // The ad is already marked as ended, so should destroying it raise a close or failure, the
    // handlers ignore it and only the reload below runs.
    ad->Destroy();
    (this->*format.reload)();
}

// Reloads at once after a failure until the limit is reached, then rests. Were the limit 3, the
// first and second failures would reload immediately and the third would start the rest with the
// count back at zero.
template <class Ad>
void OrvAdmobManager::RetryAfterFailure(const FullScreenFormat<Ad>& format) {
    bool& pending = this->*format.pendingRequest;
    int32_t& attempts = this->*format.failedAttempts;
    // During a rest further failures are neither counted nor retried, as a reload is already
    // scheduled.
    if (pending) return;
    if (++attempts < kFailuresBeforeRest) {
        (this->*format.reload)();
        return;
    }
    attempts = 0;
    pending = true;
    const auto reload = format.reload;
    const auto reset = format.resetPending;
    // Scheduled under the format's reload name, which ReloadAfterNoFill looks for, so an empty
    // answer during the rest adds no second reload.
    Invoke(format.reloadName, kRetryRestSeconds, [this, reload] { (this->*reload)(); });
    Invoke(format.resetName, kRetryRestSeconds, [this, reset] { (this->*reset)(); });
}

// Always waits the full rest and leaves the failure count alone, since an empty answer is not
// treated as an error.
void OrvAdmobManager::ReloadAfterNoFill(const char* reloadName, void (OrvAdmobManager::*reload)()) {
    // Without it one empty answer would leave the format without ads for the rest of the session.
    if (IsInvoking(reloadName)) return;
    Invoke(reloadName, kRetryRestSeconds, [this, reload] { (this->*reload)(); });
}

void OrvAdmobManager::HandleFailedInterstitialRequest() {
    RetryAfterFailure(kInterstitialFormat);
}

void OrvAdmobManager::HandleFailedRewardedRequest() {
    RetryAfterFailure(kRewardedFormat);
}

// Also reached from IsAppOpenAdAvailable, so an ad found expired there counts as a failed attempt.
void OrvAdmobManager::HandleFailedSwitchRequest() {
    RetryAfterFailure(kAppOpenFormat);
}

// ---- interstitial ----

void OrvAdmobManager::RequestAndLoadInterstitialAd() {
    RequestAndLoad(kInterstitialFormat);
}

// Returns without any event when no ad is ready, so a caller that needs to know must ask
// CanShowInterstitialAd first.
void OrvAdmobManager::ShowInterstitialAd() {
    engine::InterstitialAd* ad = interstitialAd.Get();
    if (!ad || !ad->CanShowAd()) {
        Say("Interstitial ad is not ready yet.");
        return;
    }
    // An interstitial earns nothing: a reward flag left from an earlier rewarded ad must not credit
    // it when it completes a rewarded request still waiting for its tag.
    Orv_GlobalRef::ADMOB_REWARDED = false;
    // Blocked before the show, not only at the opening, so that no app-open ad can slip in between
    // the two.
    setBlockAppOpenAd(true);
    // From here on RenewIfExpired leaves the ad alone, and Replace will not destroy it until it
    // has ended.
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
    RequestAndLoad(kRewardedFormat);
}

bool OrvAdmobManager::ShowRewardedAd() {
    // Cleared before anything else, so a reward from an earlier ad cannot pay for this request,
    // even if the show is refused.
    Orv_GlobalRef::ADMOB_REWARDED = false;
    engine::RewardedAd* ad = rewardedAd.Get();
    if (!ad || !ad->CanShowAd()) {
        Say("Rewarded ad is not ready yet.");
        // This event settles the bridge's waiting request: it shows the message panel and lets the
        // player ask again.
        OnAdFailedToLoadEvent.Invoke();
        return false;
    }
    setBlockAppOpenAd(true);
    engine::Ref<OrvAdmobManager> self(this);
    // Held by the callback itself, because by the time a reward comes the field may belong to the
    // next ad.
    std::shared_ptr<ShowState> state = rewardedState_;
    if (state) state->shown = true;
    ad->Show([self, state](const engine::Reward& reward) {
        if (OrvAdmobManager* m = self.Get()) m->RewardEarned(state, reward);
    });
    return true;
}

// Normally the reward precedes the close: the flag is set here and the bridge credits 3000 coins
// at the close. If the close came first, the late event asks the bridge to credit them now. The
// network's amount is only logged and does not change the coins.
void OrvAdmobManager::RewardEarned(const std::shared_ptr<ShowState>& state, const engine::Reward& reward) {
    // A second grant for the same ad is ignored, so one ad cannot pay twice.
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
    RequestAndLoad(kAppOpenFormat);
}

// More than a query: an ad past its time is handed to the retry logic, which may destroy and
// reload it. The time check comes last, so an ad that is blocked or not showable triggers no
// reload here.
bool OrvAdmobManager::IsAppOpenAdAvailable() {
    const engine::AppOpenAd* ad = appOpenAd.Get();
    if (!ad || !ad->CanShowAd() || _isShowingAd) return false;
    // The limit itself is already too late: an ad is usable only strictly before its expiry time.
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
    // The availability check above has established that the reference is not empty.
    appOpenAd->Show();
}

void OrvAdmobManager::DestroyAppOpenAd() {
    if (engine::AppOpenAd* ad = appOpenAd.Get()) ad->Destroy();
    // Emptying the field makes the availability and expiry checks stop at once until a new ad is
    // loaded.
    appOpenAd = nullptr;
}

}  // namespace Nembra::OrvDigital
