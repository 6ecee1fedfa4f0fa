// Ad requests: interval, provider, tag filling and download, and the game time and reward around
// the player's events.
#include "services/ads/OrvAdBridge.h"

#include <memory>
#include <random>
#include <stdexcept>
#include <utility>

#include "core/GameFlow.h"
#include "core/ServiceRequests.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/net/Http.h"
#include "services/ads/TagPlaceholders.h"
#include "services/ads/Vo_AdPlay.h"
#include "services/backend/API_Manager.h"

namespace Nembra::OrvDigital {

namespace {

// The coin tosses and the tag choice have a generator of their own: the game's seeded one must
// not depend on when the player asks for an ad.
std::mt19937_64& Generator() {
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

int Draw(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(Generator());
}

Vo_AdPlay* Player() {
    return Vo_AdPlay::instance.Get();
}

}  // namespace

void OrvAdBridge::SeedRandom(uint64_t seed) {
    Generator().seed(seed);
}

void OrvAdBridge::Awake() {
    if (instance && instance.Get() != this) {
        // One bridge per process: the copy a reloaded scene brings removes itself at once.
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    Quillo::ServiceRequests::normalAdRequested.Add(this, &OrvAdBridge::LoadAdNormal);
}

void OrvAdBridge::OnEnable() {
    Vo_AdPlay::OnAdFailedToLoad.Add(this, &OrvAdBridge::OnAdFailedToLoad);
    Vo_AdPlay::OnAdStart.Add(this, &OrvAdBridge::OnAdStart);
    Vo_AdPlay::OnAdComplete.Add(this, &OrvAdBridge::OnAdComplete);
    Vo_AdPlay::OnAdRewardEarnedLate.Add(this, &OrvAdBridge::OnAdRewardEarnedLate);
}

void OrvAdBridge::OnDisable() {
    Vo_AdPlay::OnAdFailedToLoad.Remove(this, &OrvAdBridge::OnAdFailedToLoad);
    Vo_AdPlay::OnAdStart.Remove(this, &OrvAdBridge::OnAdStart);
    Vo_AdPlay::OnAdComplete.Remove(this, &OrvAdBridge::OnAdComplete);
    Vo_AdPlay::OnAdRewardEarnedLate.Remove(this, &OrvAdBridge::OnAdRewardEarnedLate);
}

void OrvAdBridge::OnDestroy() {
    if (instance.Get() != this) return;
    Quillo::ServiceRequests::normalAdRequested.Remove(this, &OrvAdBridge::LoadAdNormal);
    // Nobody would start game time again once the bridge is gone.
    if (adOnScreen_) engine::Time::timeScale = 1.f;
    instance = nullptr;
}

std::string OrvAdBridge::ToString() const {
    return name() + " (Nembra.OrvDigital.OrvAdBridge)";
}

void OrvAdBridge::LoadAdNormal() {
    ++adsRequested;
    ++normalRequests;
    if (!Orv_GlobalRef::AD_INTERVAL_COMPLETE()) {
        engine::Log::Info("[ADMOB]:[" + ToString() + "]: ad_interval cooldown");
        return;
    }
    const std::optional<AdProvider> provider = Orv_GlobalRef::AD_PROVIDER();
    if (!provider) return;  // no configuration yet: no ad for now
    Vo_AdPlay* player = Player();
    if (*provider == AdProvider::ADMOB ||
        (*provider == AdProvider::RANDOM && player && player->CanShowAdmobInterstitial() && Draw(2) == 1)) {
        if (player) player->LoadAdmobInterstitial();
        return;
    }
    LoadedTagsList(Orv_GlobalRef::TagsRegular());
}

void OrvAdBridge::LoadAdRewarded(RewardType _rewardType, engine::Ref<engine::Transform> _source) {
    ++adsRequested;
    if (loadingrewardad) return;
    loadingrewardad = true;
    lateRewardOwed_ = false;
    rewardType = _rewardType;
    source = _source;
    const std::optional<AdProvider> provider = Orv_GlobalRef::AD_PROVIDER();
    if (!provider) {
        RewardedRequestFailed();
        return;
    }
    Vo_AdPlay* player = Player();
    if (*provider == AdProvider::ADMOB ||
        (*provider == AdProvider::RANDOM && player && player->CanShowAdmobRewarded() && Draw(2) == 1)) {
        if (player)
            player->LoadAdmobRewarded();
        else
            RewardedRequestFailed();
        return;
    }
    LoadedTagsList(Orv_GlobalRef::TagsReward());
}

void OrvAdBridge::LoadedTagsList(const std::optional<Orv_GlobalRef::TagList>& _tags) {
    if (_tags && !_tags->empty()) {
        SelectLoadAd(*_tags);
        return;
    }
    engine::Log::Error("no tags found to load ad");
    RewardedRequestFailed();
    if (API_Manager* client = API_Manager::instance.Get()) client->LoadAPIData();
}

void OrvAdBridge::SelectLoadAd(const Orv_GlobalRef::TagList& _tags) {
    try {
        engine::Log::Info("loading ad from tag");
        const size_t n = _tags.size();
        const std::optional<std::string>& entry =
            _tags[n > 1 ? static_cast<size_t>(Draw(static_cast<int>(n))) : 0];
        if (!entry) throw std::invalid_argument("the chosen tag has no text");
        engine::Log::Info("ad tag: " + *entry);
        const TagValues values{API_Manager::USER_AGENT(), API_Manager::user_ip.value_or(""),
                               API_Manager::GetRandomCB(), API_Manager::advertising_id};
        const FilledTag filled = FillTagPlaceholders(*entry, values);
        if (filled.ua) engine::Log::Info("UA replaced wth: " + values.userAgent);
        if (filled.ip) engine::Log::Info("IP replaced wth: " + values.ip);
        if (filled.advertisingId) engine::Log::Info("ADVERTISERID replaced wth: " + values.advertisingId);
        engine::Log::Info("ad tag: " + filled.url);
        StartCoroutine(GetRequest(filled.url));
    } catch (const std::exception& e) {
        engine::Log::Error("error while loading ad from tag: " + std::string(e.what()) +
                           "; at OrvAdBridge.SelectLoadAd");
        RewardedRequestFailed();
    }
}

engine::Routine OrvAdBridge::GetRequest(std::string uri) {
    // Counted until the routine's frame goes, however it ends.
    struct Counted {
        Counted() { ++tagDownloads_; }
        ~Counted() { --tagDownloads_; }
    } counted;
    // Shared with the callback, which may come after this routine was stopped with its bridge.
    auto answer = std::make_shared<std::optional<engine::HttpResult>>();
    engine::Http::Get(uri, [answer](const engine::HttpResult& result) { *answer = result; });
    // A plain frame loop: a capturing predicate in the awaited expression is destroyed twice by
    // this compiler's coroutines, releasing `answer` early.
    while (!answer->has_value()) co_await engine::Wait::NextFrame();
    const engine::HttpResult& result = **answer;
    if (!result.ok()) {
        engine::Log::Error("Error: " + result.error);
        RewardedRequestFailed();
        co_return;
    }
    engine::Log::Info("tag response: " + result.body);
    Vo_AdPlay* player = Player();
    if (!IsVastBody(result.body) || !player) {
        RewardedRequestFailed();
        co_return;
    }
    player->PlayAdFromVASTTagXML(result.body);
}

bool OrvAdBridge::IsVastBody(const std::string& body) {
    const size_t close = body.find("</VAST>");
    if (close == std::string::npos) return false;
    const size_t firstTagEnd = body.find('>');
    return !(firstTagEnd != std::string::npos && close == firstTagEnd + 4);
}

bool OrvAdBridge::AdPending() const {
    const Vo_AdPlay* player = Player();
    return tagDownloads_ > 0 || (player && player->adInProgress());
}

void OrvAdBridge::RewardPlayer() {
    loadingrewardad = false;
    Vo_AdPlay* player = Player();
    if (player && player->IsAdmobAd()) {
        engine::Log::Info(std::string("admob ad rewarded: ") +
                          (Orv_GlobalRef::ADMOB_REWARDED ? "True" : "False"));
        if (Orv_GlobalRef::ADMOB_REWARDED && rewardType == RewardType::SHOP_FREE_COINS) {
            Quillo::GameFlow::AddCoins(kFreeCoinsReward);
            Quillo::ServiceRequests::shopOpenRequested.Invoke();
        }
        lateRewardOwed_ = !Orv_GlobalRef::ADMOB_REWARDED && rewardType == RewardType::SHOP_FREE_COINS;
        return;
    }
    // A tag ad has no earned-reward signal of its own: completing it earns the reward.
    if (rewardType == RewardType::SHOP_FREE_COINS) {
        Quillo::GameFlow::AddCoins(kFreeCoinsReward);
        Quillo::ServiceRequests::shopOpenRequested.Invoke();
    }
    source = nullptr;
}

void OrvAdBridge::OnAdStart() {
    ++adsShown;
    const Vo_AdPlay* player = Player();
    ++(player && player->IsAdmobAd() ? sdkAdsShown : tagAdsShown);
    adOnScreen_ = true;
    engine::Time::timeScale = 0.f;
}

void OrvAdBridge::OnAdComplete() {
    // Only an ad that started and has not yet ended can earn the reward: a second completion of
    // the same ad, or one after its failure, must not credit a request made since.
    const bool wasOnScreen = adOnScreen_;
    adOnScreen_ = false;
    if (loadingrewardad && wasOnScreen) RewardPlayer();
    engine::Time::timeScale = 1.f;
}

void OrvAdBridge::OnAdRewardEarnedLate() {
    if (!std::exchange(lateRewardOwed_, false)) return;
    engine::Log::Info("admob ad rewarded after its close");
    Quillo::GameFlow::AddCoins(kFreeCoinsReward);
    Quillo::ServiceRequests::shopOpenRequested.Invoke();
}

void OrvAdBridge::OnAdFailedToLoad() {
    adOnScreen_ = false;
    engine::Time::timeScale = 1.f;
    RewardedRequestFailed();
}

void OrvAdBridge::RewardedRequestFailed() {
    if (loadingrewardad)
        if (engine::GameObject* panel = displaymessage.Get()) panel->SetActive(true);
    loadingrewardad = false;
}

void OrvAdBridge::ResetStatics() {
    instance = nullptr;
    rewardType = RewardType::SHOP_FREE_COINS;
    source = nullptr;
    OnGDDLoaded.Clear();
    OnGDDLoadedReward.Clear();
    adsRequested = 0;
    adsShown = 0;
    sdkAdsShown = 0;
    tagAdsShown = 0;
}

}  // namespace Nembra::OrvDigital
