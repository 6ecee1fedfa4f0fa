/*
 * Takes a banner from load request to on-screen strip to full-screen content. An answer is queued
 * through MobileAds::Post, checked against the latest load serial and, on a fill, its creative
 * goes to AdPresenter under this object's key. Callbacks hold a Ref and test it before use, since
 * the banner may be gone by the time they run. contentOpen_ keeps a second tap from opening
 * content twice and a second close from being announced.
 */
#include "platform/ads/BannerView.h"

#include "platform/ads/AdPresenter.h"
#include "platform/ads/MobileAds.h"
#include "platform/core/Log.h"

namespace engine {

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : unitId_(std::move(unitId)), size_(size), position_(position) {
    MobileAds::Adopt(this);
}

Ref<BannerView> BannerView::Create(const std::string& unitId, AdSize size, AdPosition position) {
    return new BannerView(unitId, size, position);
}

// Identifies this banner to AdPresenter; showing and hiding must use the same key. The cast only
// serves to build a Ref from a const method.
uint64_t BannerView::key() const {
    return Ref<BannerView>(const_cast<BannerView*>(this)).Key();
}

void BannerView::LoadAd(const AdRequest&) {
    if (destroyed_) return;
    // With loads 1 and 2 in flight, answer 1 finds loadSerial_ at 2 and is dropped in Answered,
    // whichever comes first.
    const uint64_t serial = ++loadSerial_;
    Ref<BannerView> self(this);
    auto deliver = [self, serial](const AdLoadAnswer& answer) {
        MobileAds::Post([self, serial, answer] {
            if (BannerView* banner = self.Get()) banner->Answered(serial, answer);
        });
    };
    IAdNetwork* network = MobileAds::Network();
    if (!network) {
        AdLoadAnswer none;
        none.message = "no ad network";
        // Takes the same posted path as a real answer, so handlers are not invoked from inside
        // LoadAd.
        deliver(none);
        return;
    }
    AdLoadQuery query;
    query.format = AdFormat::Banner;
    query.unitId = unitId_;
    query.size = size_;
    network->Load(query, deliver);
}

void BannerView::Answered(uint64_t serial, const AdLoadAnswer& answer) {
    if (destroyed_ || serial != loadSerial_) return;  // destroyed, or a newer load asked since
    switch (answer.result) {
        case AdLoadAnswer::Result::Fill:
            Loaded(answer);
            return;
        case AdLoadAnswer::Result::NoFill:
            OnBannerAdLoadFailed.Invoke(AdError{"No fill."});
            return;
        case AdLoadAnswer::Result::Error:
            OnBannerAdLoadFailed.Invoke(AdError{answer.message});
            return;
    }
}

void BannerView::Loaded(const AdLoadAnswer& answer) {
    // The answer is stored before the banner is shown, because Tapped reads creative_ and adId_.
    loaded_ = true;
    creative_ = answer.creative;
    adId_ = answer.adId;
    Ref<BannerView> self(this);
    AdPresenter::ShowBanner(key(), creative_, size_, position_, [self] {
        if (BannerView* banner = self.Get(); banner && !banner->destroyed_) banner->Tapped();
    });
    OnBannerAdLoaded.Invoke();
    if (destroyed_) return;  // a handler may destroy it
    if (IAdNetwork* network = MobileAds::Network()) {
        network->Report(adId_, unitId_, AdReportKind::Impression);
        network->Report(adId_, unitId_, AdReportKind::Paid);
    }
    const AdValue paid = answer.paid;
    MobileAds::Post([self, paid] {
        BannerView* banner = self.Get();
        if (!banner || banner->destroyed_) return;
        banner->OnAdImpressionRecorded.Invoke();
        // The handler just invoked may have called Destroy, so the flag is tested again.
        if (!banner->destroyed_) banner->OnAdPaid.Invoke(paid);
    });
}

void BannerView::Tapped() {
    if (contentOpen_) return;
    if (IAdNetwork* network = MobileAds::Network()) network->Report(adId_, unitId_, AdReportKind::Click);
    Ref<BannerView> self(this);
    AdPresenter::FullScreenCallbacks callbacks;
    callbacks.onClose = [self] {
        if (BannerView* banner = self.Get(); banner && !banner->destroyed_) banner->ContentClosed();
    };
    // Content that fails ends like a close, which clears contentOpen_ and lets later taps through.
    callbacks.onFailed = [self](const std::string&) {
        if (BannerView* banner = self.Get(); banner && !banner->destroyed_) banner->ContentClosed();
    };
    const bool opened = AdPresenter::ShowFullScreen(AdFormat::Banner, creative_, std::move(callbacks));
    contentOpen_ = opened;
    // The click is announced even when nothing opened; only the opened event depends on the
    // result.
    MobileAds::Post([self, opened] {
        BannerView* banner = self.Get();
        if (!banner || banner->destroyed_) return;
        banner->OnAdClicked.Invoke();
        if (opened && !banner->destroyed_) banner->OnAdFullScreenContentOpened.Invoke();
    });
}

void BannerView::ContentClosed() {
    if (!contentOpen_) return;
    contentOpen_ = false;
    Ref<BannerView> self(this);
    MobileAds::Post([self] {
        if (BannerView* banner = self.Get(); banner && !banner->destroyed_)
            banner->OnAdFullScreenContentClosed.Invoke();
    });
}

void BannerView::Destroy() {
    if (destroyed_) return;
    // Set before the presenter is told to close, so a close callback it raises is ignored and the
    // closed event is posted once, below.
    destroyed_ = true;
    AdPresenter::HideBanner(key());
    if (contentOpen_) {
        contentOpen_ = false;
        AdPresenter::CloseFullScreen();
        // Whoever waits for the close still hears it: the object lives until after this drain.
        Ref<BannerView> self(this);
        // Leaves out the usual destroyed_ test, as the flag is already set here.
        MobileAds::Post([self] {
            if (BannerView* banner = self.Get()) banner->OnAdFullScreenContentClosed.Invoke();
        });
    }
    MobileAds::ReleaseLater(this);
}

}  // namespace engine
