// The probing routine waits on the HTTP client's answer or the probe's deadline, whichever
// comes first, then pauses a second of unscaled time: the network does not stop while an ad
// holds the game's time, so neither does the watchdog.
#include "services/connectivity/DeviceOffline.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/ui/Canvas.h"

namespace Nembra::OrvDigital {

void DeviceOffline::Awake() {
    if (dontDestroyOnLoad) {
        if (instance && instance.Get() != this) {
            engine::DestroyImmediate(gameObject());
            return;
        }
        instance = this;
        engine::DontDestroyOnLoad(gameObject());
    }
    if (auto* canvas = gameObject()->GetComponent<engine::Canvas>()) canvas->sortingOrder = kSortingOrder;
}

void DeviceOffline::Start() {
    Log("start");
    CheckConnection();
}

void DeviceOffline::OnDestroy() {
    if (request_) engine::Http::Cancel(request_);
    request_ = 0;
    if (instance.Get() == this) instance = nullptr;
}

void DeviceOffline::CheckConnection() {
    if (checkInProgress) return;
    routine_ = StartCoroutine(CheckingCOnnection());
}

bool DeviceOffline::isProbing() const {
    return engine::RoutineScheduler::IsRunning(routine_);
}

void DeviceOffline::ForceIt() {
    if (auto* box = OfflineBox.Get()) box->SetActive(false);
    if (auto* box = RestartBox.Get()) box->SetActive(true);
}

void DeviceOffline::RestartGame() {
    StopCoroutine(routine_);
    if (request_) engine::Http::Cancel(request_);
    request_ = 0;
    interrupted = false;
    checkInProgress = false;
    ShowPanel(false);
    if (auto* box = OfflineBox.Get()) box->SetActive(true);
    if (auto* box = RestartBox.Get()) box->SetActive(false);
    Log("restart");
    engine::SceneManager::LoadScene(std::max(0, engine::SceneManager::activeSceneIndex()));
    CheckConnection();
}

void DeviceOffline::Log(const std::string& msg) const {
    if (printLog && !msg.empty()) engine::Log::Info("device offline check: " + msg);
}

void DeviceOffline::ShowPanel(bool shown) {
    if (auto* panel = OfflinePanel.Get()) panel->SetActive(shown);
}

void DeviceOffline::SendProbe() {
    probeDone_ = false;
    probeOnline_ = false;
    probeDeadline_ =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(probeTimeoutSeconds));
    ++probesSent_;
    engine::Ref<DeviceOffline> self(this);
    request_ = engine::Http::Get(probeUrl, [self](const engine::HttpResult& result) {
        DeviceOffline* watchdog = self.Get();
        if (!watchdog) return;
        watchdog->request_ = 0;
        watchdog->probeDone_ = true;
        watchdog->probeOnline_ = result.ok();
    });
}

engine::Routine DeviceOffline::CheckingCOnnection() {
    checkInProgress = true;
    Log("inside coroutine");
    while (true) {
        Log("checking");
        SendProbe();
        co_await engine::Wait::Until(
            [this] { return probeDone_ || std::chrono::steady_clock::now() >= probeDeadline_; });
        if (!probeDone_) {
            engine::Http::Cancel(request_);
            request_ = 0;
            Log("no answer in time");
        }
        if (!probeOnline_) {
            Log("offline");
            ShowPanel(true);
            interrupted = forceRestart;
            if (!autoRefreshPostOffline) {
                checkInProgress = false;
                co_return;
            }
        } else {
            Log("online");
            if (interrupted) {
                // Stays "in progress": nothing probes again until the game is restarted.
                ForceIt();
                co_return;
            }
            ShowPanel(false);
        }
        co_await engine::Wait::SecondsRealtime(kPauseSeconds);
    }
}

}  // namespace Nembra::OrvDigital
