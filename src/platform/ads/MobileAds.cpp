/*
 * Holds the SDK's one shared state: the chosen network, the initialisation flags, the queue of
 * callbacks and the set of adopted ad objects. Post only appends; Poll runs what is queued and
 * then deletes the ads handed to ReleaseLater, so nothing is delivered until Poll is called.
 * Initialisation answers pass through the same queue, with or without a network. No lock guards
 * the state, so callers stay on one thread.
 */
#include "platform/ads/MobileAds.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/ads/AdPresenter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace engine {

namespace {

struct AdsState {
    std::unique_ptr<IAdNetwork> network;
    bool initialized = false;
    bool initializing = false;
    std::vector<std::function<void()>> initWaiters;
    std::vector<std::function<void()>> queue;
    std::unordered_set<Object*> owned;
    std::vector<Object*> toRelease;
};

AdsState& State() {
    static AdsState state;
    return state;
}

void FinishInitialization(bool ready, const std::string& message) {
    AdsState& s = State();
    s.initialized = true;
    s.initializing = false;
    if (ready)
        Log::Info("ads: network ready");
    else
        Log::Warning("ads: the ad network is not ready: " + message);
    // Posted, not called: without a network the first Poll runs this function and the next Poll
    // runs the waiters.
    for (auto& done : std::exchange(s.initWaiters, {})) MobileAds::Post(std::move(done));
}

}  // namespace

void MobileAds::UseNetwork(std::unique_ptr<IAdNetwork> network) {
    AdsState& s = State();
    if (s.network) s.network->CancelAll();
    s.network = std::move(network);
}

IAdNetwork* MobileAds::Network() {
    return State().network.get();
}

void MobileAds::SetiOSAppPauseOnBackground(bool) {}
void MobileAds::SetRaiseAdEventsOnMainThread(bool) {}

void MobileAds::Initialize(std::function<void()> done) {
    AdsState& s = State();
    if (s.initialized) {
        if (done) Post(std::move(done));
        return;
    }
    if (done) s.initWaiters.push_back(std::move(done));
    // Later callers only join the waiters; the network is asked once for all of them.
    if (s.initializing) return;
    s.initializing = true;
    if (!s.network) {
        // Answered on the queue like a network's answer, never inside this call.
        Post([] { FinishInitialization(false, "no ad network"); });
        return;
    }
    s.network->Initialize(
        [](bool ready, const std::string& message) { FinishInitialization(ready, message); });
}

bool MobileAds::IsInitialized() {
    return State().initialized;
}

void MobileAds::Post(std::function<void()> fn) {
    if (fn) State().queue.push_back(std::move(fn));
}

void MobileAds::Adopt(Object* ad) {
    State().owned.insert(ad);
}

void MobileAds::ReleaseLater(Object* ad) {
    State().toRelease.push_back(ad);
}

void MobileAds::Poll() {
    AdsState& s = State();
    if (s.queue.empty() && s.toRelease.empty()) return;
    // Objects destroyed before this drain go after it: every event posted for them before their
    // destruction has run by then, and a destroyed ad posts nothing more.
    std::vector<Object*> releasing = std::exchange(s.toRelease, {});
    // Taken out before running, so a job that posts fills a new queue for the next Poll and cannot
    // disturb this loop.
    std::vector<std::function<void()>> jobs = std::exchange(s.queue, {});
    for (auto& job : jobs) job();
    // The erase succeeds once per pointer, so an ad released twice is still deleted once.
    for (Object* ad : releasing)
        if (s.owned.erase(ad)) delete ad;
}

void MobileAds::Reset() {
    AdsState& s = State();
    if (s.network) s.network->CancelAll();
    s.network.reset();
    s.initialized = false;
    s.initializing = false;
    s.initWaiters.clear();
    s.queue.clear();
    s.toRelease.clear();
    // Covers ads that were waiting in toRelease too, since deletion goes by membership in owned.
    for (Object* ad : std::exchange(s.owned, {})) delete ad;
    AdPresenter::Reset();
}

}  // namespace engine
