// Each resolution is a small state machine keyed by its id: a download in flight, or an answer
// decided without one and waiting for the frame's delivery. Answers decided in a download's
// callback are given at once (that is already a poll); the others wait for the AfterLateUpdate
// hook, so a caller never hears back from inside Resolve. The hooks go into phases whose
// iteration can never be the one calling Resolve for the first time: AfterLateUpdate runs only
// this hook, and Reset runs no game code.
#include "services/ads/VastResolver.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/net/Http.h"

namespace Nembra::OrvDigital {
namespace {

struct Resolution {
    VastResolver::Done done;
    VastResolution result;
    VastTracking tracking;           // every level's so far, outermost first
    std::vector<std::string> chain;  // the wrapper URLs followed, to see a loop
    engine::HttpRequestId request = 0;
};

std::map<uint64_t, Resolution> running;
std::vector<uint64_t> decided;  // waiting for the next delivery
uint64_t nextId = 1;

void Deliver(uint64_t id) {
    const auto it = running.find(id);
    if (it == running.end()) return;  // cancelled meanwhile
    // Out of the table first: the callback may resolve or cancel anything, this one included.
    Resolution r = std::move(it->second);
    running.erase(it);
    if (r.done) r.done(r.result);
}

void DeliverDecided() {
    if (decided.empty()) return;
    // Only what was decided before this pass: a callback's new resolutions wait a frame.
    std::vector<uint64_t> due;
    due.swap(decided);
    for (uint64_t id : due) Deliver(id);
}

void ForgetAll() {
    for (auto& [id, r] : running)
        if (r.request) engine::Http::Cancel(r.request);
    running.clear();
    decided.clear();
}

void InstallHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::Engine::AddHook(engine::Engine::Phase::AfterLateUpdate, [] { DeliverDecided(); });
    engine::Engine::AddHook(engine::Engine::Phase::Reset, [] { ForgetAll(); });
}

void Fail(Resolution& r, std::string error) {
    r.result.ad.media = VastMedia{};
    r.result.ad.tracking = r.tracking;
    r.result.ad.error = error;
    r.result.error = std::move(error);
}

void OnDownload(uint64_t id, const engine::HttpResult& answer);

// Takes one level of the chain; true when the resolution is decided (media, or a failure).
bool TakeLevel(uint64_t id, Resolution& r, const std::string& xml) {
    VastDocument doc = VastDocument::Parse(xml);
    r.tracking.Merge(doc.tracking);
    if (doc.hasMedia()) {
        doc.tracking = r.tracking;
        r.result.ad = std::move(doc);
        r.result.error.clear();
        return true;
    }
    if (!doc.wrapperUri) {
        Fail(r, doc.error);
        return true;
    }
    const std::string& next = *doc.wrapperUri;
    if (r.result.wrappers >= VastResolver::kMaxWrappers) {
        Fail(r, "VAST wrapper chain deeper than " + std::to_string(VastResolver::kMaxWrappers) + " levels");
        return true;
    }
    if (std::find(r.chain.begin(), r.chain.end(), next) != r.chain.end()) {
        Fail(r, "VAST wrapper loop back to " + next);
        return true;
    }
    r.chain.push_back(next);
    ++r.result.wrappers;
    r.request = engine::Http::Get(next, [id](const engine::HttpResult& answer) { OnDownload(id, answer); });
    return false;
}

void OnDownload(uint64_t id, const engine::HttpResult& answer) {
    const auto it = running.find(id);
    if (it == running.end()) return;
    Resolution& r = it->second;
    r.request = 0;
    if (!answer.ok()) {
        Fail(r, "VAST wrapper download failed: " + answer.error + " (" + r.chain.back() + ")");
        Deliver(id);
        return;
    }
    if (TakeLevel(id, r, answer.body)) Deliver(id);
}

}  // namespace

uint64_t VastResolver::Resolve(const std::string& xml, Done done) {
    InstallHooks();
    const uint64_t id = nextId++;
    Resolution& r = running[id];
    r.done = std::move(done);
    if (TakeLevel(id, r, xml)) decided.push_back(id);
    return id;
}

void VastResolver::Cancel(uint64_t id) {
    const auto it = running.find(id);
    if (it == running.end()) return;
    if (it->second.request) engine::Http::Cancel(it->second.request);
    running.erase(it);
}

}  // namespace Nembra::OrvDigital
