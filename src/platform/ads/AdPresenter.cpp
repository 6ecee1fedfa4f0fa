// The presenter's state: the one full-screen ad and the one banner on screen, each a component
// on a canvas of its own. Both go with an engine reset, which has already destroyed their objects.
#include "platform/ads/AdPresenter.h"

#include "platform/ads/AdBannerStrip.h"
#include "platform/ads/AdFullScreenView.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/ui/Canvas.h"

namespace engine {
namespace {

// Refs rather than owning pointers: the views belong to their canvases' objects. An empty Ref
// means nothing was shown or it was cleared, so readers go through Get() and test for null.
struct Shown {
    Ref<AdFullScreenView> fullScreen;
    AdFormat fullScreenFormat = AdFormat::Interstitial;
    Ref<AdBannerStrip> banner;
};

// Built on first use, so no other static's initialisation order matters. Every function here reads
// and writes this one instance.
Shown& State() {
    static Shown shown;
    return shown;
}

// Both show functions call this, and the flag keeps it to one hook however many ads are shown. The
// flag sits outside Shown, so Reset() does not clear it and the next ad adds no second hook.
void InstallResetHook() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Engine::AddHook(Engine::Phase::Reset, [] { AdPresenter::Reset(); });
}

// A view that was taken down stays allocated until the end of the frame, so a non-null Ref alone
// does not mean an ad is on screen. The isShowing() test closes that gap, and a new ad can be
// shown in the same frame the last one closed.
AdFullScreenView* ShowingView() {
    AdFullScreenView* view = State().fullScreen.Get();
    return view && view->isShowing() ? view : nullptr;
}

}  // namespace

bool AdPresenter::ShowFullScreen(AdFormat format, const AdCreative& creative, FullScreenCallbacks callbacks) {
    if (ShowingView()) return false;
    InstallResetHook();
    // Kept beside the Ref, not read from the view, so FullScreenFormat() still answers with the
    // last format after the ad has closed, until Reset() puts back Interstitial.
    State().fullScreenFormat = format;
    State().fullScreen =
        AdFullScreenView::Build(format, creative, std::move(callbacks), kFullScreenCanvasOrder);
    return true;
}

void AdPresenter::CloseFullScreen() {
    if (AdFullScreenView* view = ShowingView()) view->Dismiss();
    State().fullScreen = nullptr;
}

bool AdPresenter::IsFullScreenShowing() {
    return ShowingView() != nullptr;
}

AdFormat AdPresenter::FullScreenFormat() {
    return State().fullScreenFormat;
}

Button* AdPresenter::CloseButton() {
    AdFullScreenView* view = ShowingView();
    return view ? view->closeButton() : nullptr;
}

bool AdPresenter::RewardTimeReached() {
    AdFullScreenView* view = ShowingView();
    return view && view->rewardTimeReached();
}

Button* AdPresenter::CreativeButton() {
    AdFullScreenView* view = ShowingView();
    return view ? view->creativeButton() : nullptr;
}

std::string AdPresenter::FullScreenStatusText() {
    AdFullScreenView* view = ShowingView();
    return view ? view->statusText() : std::string();
}

std::string AdPresenter::FullScreenTitle() {
    AdFullScreenView* view = ShowingView();
    return view ? view->titleText() : std::string();
}

void AdPresenter::ShowBanner(uint64_t owner, const AdCreative& creative, AdSize size, AdPosition position,
                             std::function<void()> onClick) {
    InstallResetHook();
    // The old strip goes before the new one is built, even when the same owner shows again.
    if (AdBannerStrip* old = State().banner.Get()) old->Remove();
    AdBannerStrip* banner =
        AdBannerStrip::Build(owner, creative, size, position, std::move(onClick), kBannerCanvasOrder);
    State().banner = banner;
    // The game's canvases lay out above a bottom strip, so none of their buttons sits under it.
    const bool bottom = position == AdPosition::Bottom;
    // Set for a top banner too: the 0 clears the inset that a replaced bottom banner left behind.
    Canvas::SetBottomInset(bottom ? float(banner->heightPixels()) : 0.f, kBannerCanvasOrder);
}

void AdPresenter::HideBanner(uint64_t owner) {
    AdBannerStrip* banner = State().banner.Get();
    // Say owner 1 shows, then owner 2 replaces it: a late HideBanner(1) finds owner 2's strip and
    // leaves both it and the inset alone.
    if (!banner || banner->owner() != owner) return;  // a stale owner's banner was replaced already
    banner->Remove();
    State().banner = nullptr;
    Canvas::SetBottomInset(0.f, kBannerCanvasOrder);
}

bool AdPresenter::IsBannerShowing() {
    return State().banner.Get() != nullptr;
}

Button* AdPresenter::BannerButton() {
    AdBannerStrip* banner = State().banner.Get();
    return banner ? banner->button() : nullptr;
}

void AdPresenter::Reset() {
    CloseFullScreen();
    if (AdBannerStrip* banner = State().banner.Get()) {
        banner->Remove();
        Canvas::SetBottomInset(0.f, kBannerCanvasOrder);
    }
    // Assigning a fresh Shown only drops the Refs and takes nothing off the screen, so the
    // removals above have to come first.
    State() = Shown{};
}

}  // namespace engine
