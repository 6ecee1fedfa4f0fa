/*
 * Carries a full-screen ad from load to release, for one showing at most. LoadAny asks the network
 * and posts the outcome to the caller; Present checks that the ad may be shown, hands its creative
 * to AdPresenter and routes the click, reward, close and failure callbacks back to the ad. Events
 * go through PostEvent, which skips a destroyed ad; the closed event from Destroy is the
 * exception. shown_ stays set for good, while onScreen_ holds only as long as the content is up.
 */
#include "platform/ads/FullScreenAd.h"

#include <cmath>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/LocalClock.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"

namespace engine {

namespace {

// The clock's duration may count whole ticks, so fractional seconds need an explicit cast, which
// truncates.
std::chrono::system_clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
}

}  // namespace

// Expiry counts from here, when the answer is made into an ad, not from the request: with 3600
// seconds the ad can be shown for the next hour.
FullScreenAd::FullScreenAd(AdFormat format, std::string unitId, const AdLoadAnswer& answer)
    : format_(format),
      unitId_(std::move(unitId)),
      answer_(answer),
      expiresAt_(LocalClock::Now() + Seconds(answer.expiresInSeconds)) {
    MobileAds::Adopt(this);
}

// On a fill done gets the ad and no error, on no fill two nulls, otherwise only an error. That
// error is a local, so its pointer is good only during the call.
void FullScreenAd::LoadAny(const AdLoadQuery& query, Maker make,
                           std::function<void(FullScreenAd*, const AdError*)> done) {
    IAdNetwork* network = MobileAds::Network();
    if (!network) {
        MobileAds::Post([done] {
            const AdError error{"no ad network"};
            done(nullptr, &error);
        });
        return;
    }
    network->Load(query, [make, done](const AdLoadAnswer& answer) {
        MobileAds::Post([make, done, answer] {
            switch (answer.result) {
                case AdLoadAnswer::Result::Fill:
                    done(make(answer), nullptr);
                    return;
                case AdLoadAnswer::Result::NoFill:
                    done(nullptr, nullptr);
                    return;
                case AdLoadAnswer::Result::Error: {
                    const AdError error{answer.message};
                    done(nullptr, &error);
                    return;
                }
            }
        });
    });
}

// Repeats the checks at the top of Present, so change them together. True does not promise a
// showing, as another ad may hold the screen.
bool FullScreenAd::CanShowAd() const {
    return !shown_ && !destroyed_ && MobileAds::IsInitialized() && LocalClock::Now() < expiresAt_;
}

// Tests destroyed_ when posting and again when running, since a handler that runs in between may
// destroy the ad.
void FullScreenAd::PostEvent(std::function<void(FullScreenAd&)> fn) {
    if (destroyed_) return;
    Ref<FullScreenAd> self(this);
    MobileAds::Post([self, fn = std::move(fn)] {
        FullScreenAd* ad = self.Get();
        if (ad && !ad->destroyed_) fn(*ad);
    });
}

void FullScreenAd::Present(std::function<void(const Reward&)> onReward) {
    if (destroyed_) return;
    if (shown_) return FailToShow("the ad has already been shown");
    if (!MobileAds::IsInitialized()) return FailToShow("the ads SDK is not initialised");
    if (LocalClock::Now() >= expiresAt_) return FailToShow("the ad has expired");
    // Set ahead of the remaining failures, so a showError or an occupied screen uses the ad up as
    // well.
    shown_ = true;
    if (!answer_.showError.empty()) return FailToShow(answer_.showError);
    onReward_ = std::move(onReward);
    Ref<FullScreenAd> self(this);
    auto alive = [self]() -> FullScreenAd* {
        FullScreenAd* ad = self.Get();
        return ad && !ad->destroyed_ ? ad : nullptr;
    };
    AdPresenter::FullScreenCallbacks callbacks;
    callbacks.onClick = [alive] {
        if (FullScreenAd* ad = alive()) {
            ad->Report(AdReportKind::Click);
            ad->PostEvent([](FullScreenAd& a) { a.OnAdClicked.Invoke(); });
        }
    };
    callbacks.onRewardTime = [alive] {
        if (FullScreenAd* ad = alive()) ad->RewardTime();
    };
    callbacks.onClose = [alive] {
        if (FullScreenAd* ad = alive()) ad->Closed();
    };
    callbacks.onFailed = [alive](const std::string& message) {
        if (FullScreenAd* ad = alive()) {
            // Cleared so that a later Destroy neither closes the presenter nor reports a close for
            // content that is not up.
            ad->onScreen_ = false;
            ad->FailToShow(message);
        }
    };
    if (!AdPresenter::ShowFullScreen(format_, answer_.creative, std::move(callbacks)))
        return FailToShow("another ad is on screen");
    onScreen_ = true;
    Log::Info(std::string("ads: showing ") + AdFormatName(format_) + " " + answer_.adId);
    Report(AdReportKind::Open);
    Report(AdReportKind::Impression);
    Report(AdReportKind::Paid);
    const AdValue paid = answer_.paid;
    PostEvent([](FullScreenAd& a) { a.OnAdFullScreenContentOpened.Invoke(); });
    PostEvent([](FullScreenAd& a) { a.OnAdImpressionRecorded.Invoke(); });
    PostEvent([paid](FullScreenAd& a) { a.OnAdPaid.Invoke(paid); });
}

void FullScreenAd::FailToShow(const std::string& message) {
    Log::Info(std::string("ads: ") + AdFormatName(format_) + " could not be shown: " + message);
    Report(AdReportKind::ShowFailed);
    const AdError error{message};
    PostEvent([error](FullScreenAd& a) { a.OnAdFullScreenContentFailed.Invoke(error); });
}

void FullScreenAd::RewardTime() {
    // A repeated signal counts once, and an ad presented without a reward callback stops here.
    if (rewardDue_ || !onReward_) return;
    rewardDue_ = true;
    // A network that grants late pays after the closed event instead.
    if (!answer_.rewardAfterClose) GrantReward();
}

void FullScreenAd::GrantReward() {
    Report(AdReportKind::Reward);
    const Reward reward = answer_.reward;
    PostEvent([reward](FullScreenAd& a) {
        // Emptied before the call, so the grant runs once, and held in a local, so it survives a
        // Destroy from inside it.
        if (auto grant = std::exchange(a.onReward_, {})) grant(reward);
    });
}

void FullScreenAd::Closed() {
    if (!onScreen_) return;
    onScreen_ = false;
    Report(AdReportKind::Close);
    PostEvent([](FullScreenAd& a) { a.OnAdFullScreenContentClosed.Invoke(); });
    // rewardDue_ is still false when the content is closed before its reward time, so nothing is
    // paid then.
    if (rewardDue_ && answer_.rewardAfterClose) GrantReward();
}

void FullScreenAd::Destroy() {
    if (destroyed_) return;
    if (onScreen_) {
        // Cleared before the presenter closes, so Closed ignores a callback raised by that and the
        // close is reported once.
        onScreen_ = false;
        AdPresenter::CloseFullScreen();
        Report(AdReportKind::Close);
        // Whoever waits for the close (game time, the next load) still hears it: the object lives
        // until the drain after this one's events.
        Ref<FullScreenAd> self(this);
        // Posted directly, because PostEvent would drop the event once destroyed_ is set below.
        MobileAds::Post([self] {
            if (FullScreenAd* ad = self.Get()) ad->OnAdFullScreenContentClosed.Invoke();
        });
    }
    destroyed_ = true;
    // Frees what the caller's callback captured now, without waiting for the release.
    onReward_ = {};
    MobileAds::ReleaseLater(this);
}

void FullScreenAd::Report(AdReportKind kind) const {
    if (IAdNetwork* network = MobileAds::Network()) network->Report(answer_.adId, unitId_, kind);
}

}  // namespace engine
