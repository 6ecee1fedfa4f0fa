// The connectivity watchdog: probes a plain web address about once a second and covers the
// screen with its offline panel while the probe fails. With forceRestart, a device that was
// offline and comes back gets the restart box instead, and probing stops until the game is
// restarted (its restart button). One per process with dontDestroyOnLoad.
#pragma once
#include <chrono>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/net/Http.h"

namespace engine {
class GameObject;
}

namespace Nembra::OrvDigital {

class DeviceOffline : public engine::Component {
  public:
    static inline engine::Ref<DeviceOffline> instance;
    static constexpr int kSortingOrder = 999;  // above every other canvas
    static constexpr double kPauseSeconds = 1.0;
    // A probe still unanswered after this long counts as offline: a hanging host must not keep
    // the panel away for as long as it hangs.
    static constexpr double kProbeTimeoutSeconds = 5.0;

    engine::Ref<engine::GameObject> OfflinePanel;
    engine::Ref<engine::GameObject> RestartBox;
    engine::Ref<engine::GameObject> OfflineBox;
    bool forceRestart = false;
    bool autoRefreshPostOffline = true;
    bool dontDestroyOnLoad = true;
    bool printLog = false;
    std::string probeUrl;  // fetched with a plain GET; an error or no answer in time: offline
    double probeTimeoutSeconds = kProbeTimeoutSeconds;

    bool checkInProgress = false;
    bool interrupted = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Starts probing unless a routine runs (or a restart is awaited).
    void CheckConnection();
    void ForceIt();
    // The restart box's button: the panel goes, the watchdog starts afresh and the game scene
    // is built again from the saved progress, as after a restart of the game.
    void RestartGame();
    void Log(const std::string& msg) const;

    // Whether the routine is running now (for tests and the bot).
    bool isProbing() const;
    int probesSent() const { return probesSent_; }

  private:
    engine::Routine CheckingCOnnection();
    void SendProbe();
    void ShowPanel(bool shown);

    engine::RoutineHandle routine_;
    engine::HttpRequestId request_ = 0;
    bool probeDone_ = false;
    bool probeOnline_ = false;
    std::chrono::steady_clock::time_point probeDeadline_;
    int probesSent_ = 0;
};

}  // namespace Nembra::OrvDigital
