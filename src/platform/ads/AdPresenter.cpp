// Placeholder presenter until the drawn one lands: keeps the state and the buttons the SDK and
// its tests press, and runs the rewarded countdown, without drawing anything.
#include "platform/ads/AdPresenter.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"

namespace engine {

namespace {

struct PresenterState {
    bool showing = false;
    AdFormat format = AdFormat::Interstitial;
    AdCreative creative;
    AdPresenter::FullScreenCallbacks callbacks;
    float elapsed = 0.f;
    bool rewardDone = false;
    Ref<Button> close;
    uint64_t bannerOwner = 0;
    std::function<void()> bannerClick;
    Ref<Button> banner;
    bool hooked = false;
};

PresenterState& S() {
    static PresenterState state;
    return state;
}

Button* MakeButton(const char* name, std::function<void()> onClick) {
    GameObject* go = GameObject::Create(name);
    DontDestroyOnLoad(go);
    Button* button = go->AddComponent<Button>();
    button->onClick.Connect(std::move(onClick));
    return button;
}

void DropButton(Ref<Button>& button) {
    if (Button* b = button.Get()) Destroy(b->gameObject());
    button = nullptr;
}

float CloseDelay(AdFormat format) {
    return format == AdFormat::Interstitial ? AdPresenter::kInterstitialCloseDelay : 0.f;
}

void Tick() {
    PresenterState& s = S();
    if (!s.showing) return;
    s.elapsed += Time::unscaledDeltaTime;
    if (s.format == AdFormat::Rewarded && !s.rewardDone && s.elapsed >= s.creative.seconds) {
        s.rewardDone = true;
        if (s.callbacks.onRewardTime) s.callbacks.onRewardTime();
    }
}

void TakeDown() {
    PresenterState& s = S();
    s.showing = false;
    s.callbacks = {};
    DropButton(s.close);
}

}  // namespace

bool AdPresenter::ShowFullScreen(AdFormat format, const AdCreative& creative, FullScreenCallbacks callbacks) {
    PresenterState& s = S();
    if (s.showing) return false;
    if (!s.hooked) {
        s.hooked = true;
        Engine::AddHook(Engine::Phase::AfterRoutines, [] { Tick(); });
    }
    s.showing = true;
    s.format = format;
    s.creative = creative;
    s.callbacks = std::move(callbacks);
    s.elapsed = 0.f;
    s.rewardDone = false;
    return true;
}

void AdPresenter::CloseFullScreen() {
    TakeDown();
}

bool AdPresenter::IsFullScreenShowing() {
    return S().showing;
}

AdFormat AdPresenter::FullScreenFormat() {
    return S().format;
}

Button* AdPresenter::CloseButton() {
    PresenterState& s = S();
    if (!s.showing || s.elapsed < CloseDelay(s.format)) return nullptr;
    if (!s.close)
        s.close = MakeButton("AdClose", [] {
            auto onClose = S().callbacks.onClose;
            TakeDown();
            if (onClose) onClose();
        });
    return s.close.Get();
}

bool AdPresenter::RewardTimeReached() {
    return S().showing && S().rewardDone;
}

void AdPresenter::ShowBanner(uint64_t owner, const AdCreative&, AdSize, AdPosition,
                             std::function<void()> onClick) {
    PresenterState& s = S();
    s.bannerOwner = owner;
    s.bannerClick = std::move(onClick);
}

void AdPresenter::HideBanner(uint64_t owner) {
    PresenterState& s = S();
    if (s.bannerOwner != owner) return;
    s.bannerOwner = 0;
    s.bannerClick = {};
    DropButton(s.banner);
}

bool AdPresenter::IsBannerShowing() {
    return S().bannerOwner != 0;
}

Button* AdPresenter::BannerButton() {
    PresenterState& s = S();
    if (!s.bannerOwner) return nullptr;
    if (!s.banner)
        s.banner = MakeButton("AdBanner", [] {
            if (auto click = S().bannerClick) click();
        });
    return s.banner.Get();
}

void AdPresenter::Reset() {
    PresenterState& s = S();
    TakeDown();
    s.bannerOwner = 0;
    s.bannerClick = {};
    DropButton(s.banner);
}

}  // namespace engine
