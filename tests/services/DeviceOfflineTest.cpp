// The connectivity watchdog against the real local backend, its probe broken on purpose with the
// backend's fault modes: going offline and back, the forced restart, a single routine, a second
// watchdog in a reloaded scene, and a probe that hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "EngineFixture.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/StateHash.h"
#include "platform/core/Time.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "scene/SceneBuilders.h"
#include "services/backend/ServiceSettings.h"
#include "services/connectivity/DeviceOffline.h"
#include "support/BackendProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using Nembra::OrvDigital::DeviceOffline;
using Nembra::OrvDigital::ServiceSettings;

// The backend with its probe refusing from the start: a device that starts offline.
engine::test::BackendProcess::Options ProbeDown() {
    engine::test::BackendProcess::Options o;
    o.faults = {"/=down"};
    return o;
}

class DeviceOfflineTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        savedSettings_ = ServiceSettings::current;
        engine::SceneRegistry::Register(0, [] {});
        engine::SceneManager::LoadSceneNow(0);
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::SceneRegistry::Clear();
        ServiceSettings::current = savedSettings_;
    }

    // A watchdog with its three panel objects, as the scene builds it; Start runs with the first frame.
    DeviceOffline* MakeWatchdog(const std::string& probe, bool forceRestart = false,
                                bool autoRefresh = true) {
        auto* root = engine::GameObject::Create("DeviceOffline");
        root->AddComponent<engine::Canvas>();
        auto* panel = engine::GameObject::Create("OfflinePanel", root->transform());
        auto* offline = engine::GameObject::Create("OfflineBox", panel->transform());
        auto* restart = engine::GameObject::Create("RestartBox", panel->transform());
        restart->SetActive(false);
        panel->SetActive(false);
        auto* w = root->AddComponent<DeviceOffline>();
        if (!w) return nullptr;  // a second one: it removed its object
        w->OfflinePanel = panel;
        w->OfflineBox = offline;
        w->RestartBox = restart;
        w->probeUrl = probe;
        w->forceRestart = forceRestart;
        w->autoRefreshPostOffline = autoRefresh;
        return w;
    }

    static bool PanelShown(const DeviceOffline* w) { return w->OfflinePanel->activeSelf(); }
    static bool RestartShown(const DeviceOffline* w) { return w->RestartBox->activeSelf(); }
    static bool OfflineBoxShown(const DeviceOffline* w) { return w->OfflineBox->activeSelf(); }

    // Frames of 1/60 s until `done` holds; false after `realSeconds` of real time. After each
    // frame the answers in flight are waited for (up to a quarter second), so game time stands
    // still while the network works, however busy the machine, and a hanging probe still sees
    // its real-time deadline pass.
    static bool RunUntil(const std::function<bool()>& done, double realSeconds = 10.0) {
        const auto end = Clock::now() + std::chrono::duration<double>(realSeconds);
        while (!done()) {
            if (Clock::now() > end) return false;
            engine::Engine::Tick(1.f / 60.f);
            const auto frameEnd = Clock::now() + std::chrono::milliseconds(250);
            while (engine::Http::InFlight() > 0 && Clock::now() < frameEnd) engine::Http::Poll(5);
        }
        return true;
    }
    // Game (unscaled) seconds of frames, for what must not happen meanwhile.
    static void RunFor(double seconds) {
        const double end = engine::Time::realtimeExact + seconds;
        RunUntil([end] { return engine::Time::realtimeExact >= end; }, seconds + 20.0);
    }

  private:
    ServiceSettings savedSettings_;
};

TEST_F(DeviceOfflineTest, OfflineAtStartShowsThePanelUntilTheProbeAnswersAgain) {
    engine::test::BackendProcess backend(ProbeDown());
    ASSERT_TRUE(backend.started());
    DeviceOffline* w = MakeWatchdog(backend.probeUrl());
    ASSERT_TRUE(RunUntil([&] { return PanelShown(w); }));
    EXPECT_TRUE(OfflineBoxShown(w));
    EXPECT_FALSE(RestartShown(w));
    EXPECT_TRUE(w->isProbing());  // auto refresh: it keeps asking while offline

    ASSERT_TRUE(backend.SetFault("/", "none"));
    const double back = engine::Time::realtimeExact;
    ASSERT_TRUE(RunUntil([&] { return !PanelShown(w); }));
    // The next probe after the one-second pause, and its answer.
    EXPECT_LT(engine::Time::realtimeExact - back, 1.5);
    EXPECT_TRUE(w->isProbing());
    EXPECT_FALSE(w->interrupted);

    // Online, it goes on probing about once a second.
    const int sent = w->probesSent();
    RunFor(3.0);
    EXPECT_GE(w->probesSent() - sent, 2);
    EXPECT_LE(w->probesSent() - sent, 4);
    EXPECT_FALSE(PanelShown(w));
}

TEST_F(DeviceOfflineTest, ForcedRestartShowsTheRestartBoxStopsProbingAndRestartStartsAfresh) {
    engine::test::BackendProcess backend(ProbeDown());
    ASSERT_TRUE(backend.started());
    DeviceOffline* w = MakeWatchdog(backend.probeUrl(), /*forceRestart=*/true);
    ASSERT_TRUE(RunUntil([&] { return PanelShown(w); }));
    EXPECT_TRUE(w->interrupted);
    ASSERT_TRUE(backend.SetFault("/", "none"));
    ASSERT_TRUE(RunUntil([&] { return RestartShown(w); }));
    EXPECT_TRUE(PanelShown(w));
    EXPECT_FALSE(OfflineBoxShown(w));
    EXPECT_FALSE(w->isProbing());
    EXPECT_TRUE(w->checkInProgress);

    // For good: neither time nor a call starts probing again.
    const int sent = w->probesSent();
    w->CheckConnection();
    RunFor(3.0);
    EXPECT_EQ(w->probesSent(), sent);
    EXPECT_TRUE(RestartShown(w));

    // The restart button: the game scene is built again and the watchdog starts over, online.
    const int loads = engine::SceneManager::loadCount();
    w->RestartGame();
    EXPECT_FALSE(PanelShown(w));
    EXPECT_TRUE(OfflineBoxShown(w));
    EXPECT_FALSE(RestartShown(w));
    EXPECT_FALSE(w->interrupted);
    RunFor(2.5);
    EXPECT_EQ(engine::SceneManager::loadCount(), loads + 1);
    ASSERT_TRUE(DeviceOffline::instance);  // it survived its own reload
    EXPECT_TRUE(w->isProbing());
    EXPECT_GT(w->probesSent(), sent);
    EXPECT_FALSE(PanelShown(w));
}

TEST_F(DeviceOfflineTest, WithoutAutoRefreshTheFirstOfflineProbeEndsProbingUntilCheckedAgain) {
    engine::test::BackendProcess backend(ProbeDown());
    ASSERT_TRUE(backend.started());
    DeviceOffline* w = MakeWatchdog(backend.probeUrl(), false, /*autoRefresh=*/false);
    ASSERT_TRUE(RunUntil([&] { return PanelShown(w); }));
    ASSERT_TRUE(RunUntil([&] { return !w->isProbing(); }));
    EXPECT_FALSE(w->checkInProgress);
    ASSERT_TRUE(backend.SetFault("/", "none"));
    const int sent = w->probesSent();
    RunFor(2.0);
    EXPECT_EQ(w->probesSent(), sent);
    EXPECT_TRUE(PanelShown(w));  // still offline as far as it knows

    w->CheckConnection();
    ASSERT_TRUE(RunUntil([&] { return !PanelShown(w); }));
}

TEST_F(DeviceOfflineTest, ChecksWhileProbingAndASecondWatchdogStartNoSecondRoutine) {
    engine::test::BackendProcess backend;
    ASSERT_TRUE(backend.started());
    DeviceOffline* w = MakeWatchdog(backend.probeUrl());
    Frames(1);
    ASSERT_TRUE(w->isProbing());
    const size_t routines = engine::RoutineScheduler::RunningCount();
    for (int i = 0; i < 5; ++i) w->CheckConnection();
    EXPECT_EQ(engine::RoutineScheduler::RunningCount(), routines);

    // A later scene's copy removes its object at once; the first one keeps probing.
    engine::SceneManager::LoadScene(0);
    Frames(1);
    DeviceOffline* copy = MakeWatchdog(backend.probeUrl());
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(DeviceOffline::instance.Get(), w);
    const int sent = w->probesSent();
    RunFor(3.0);
    EXPECT_EQ(engine::RoutineScheduler::RunningCount(), routines);
    EXPECT_GE(w->probesSent() - sent, 2);
    EXPECT_LE(w->probesSent() - sent, 4);  // one routine: about one probe a second
    EXPECT_FALSE(PanelShown(w));
}

// A probe that never answers counts as offline after 5 s instead of keeping the last "online"
// for as long as it hangs; its request is dropped and the next probe follows.
TEST_F(DeviceOfflineTest, AProbeWithNoAnswerWithinFiveSecondsCountsAsOffline) {
    engine::test::BackendProcess backend;
    ASSERT_TRUE(backend.started());
    DeviceOffline* w = MakeWatchdog(backend.probeUrl());
    // Online, between two probes: the next one sent is the first to hang.
    ASSERT_TRUE(RunUntil([&] { return w->probesSent() >= 2 && engine::Http::InFlight() == 0; }));
    EXPECT_FALSE(PanelShown(w));

    ASSERT_TRUE(backend.SetFault("/", "hang"));
    const int before = w->probesSent();
    ASSERT_TRUE(RunUntil([&] { return w->probesSent() > before; }));  // the first hanging probe
    const auto sent = Clock::now();
    ASSERT_TRUE(RunUntil([&] { return PanelShown(w); }, 10.0));
    const double waited = std::chrono::duration<double>(Clock::now() - sent).count();
    // Seen up to a frame's wait for answers (a quarter second) after it was sent.
    EXPECT_GE(waited, DeviceOffline::kProbeTimeoutSeconds - 0.3);
    EXPECT_LT(waited, DeviceOffline::kProbeTimeoutSeconds + 1.5);
    EXPECT_EQ(engine::Http::InFlight(), 0u);  // the hanging request was cancelled
    EXPECT_TRUE(w->isProbing());
}

// The scene's watchdog: none without a probe address; with one, on a canvas over every other,
// its panel hidden, its restart button wired, and outside the scene's fingerprint.
TEST_F(DeviceOfflineTest, TheSceneBuildsItOverEverythingAndOnlyWithAProbe) {
    ServiceSettings::current.probeUrl.clear();
    const uint64_t bare = engine::SceneStateHash();
    tumbleguard::BuildOfflinePanel();
    EXPECT_EQ(engine::FindObjectOfType<DeviceOffline>(), nullptr);

    ServiceSettings::current.probeUrl = "http://127.0.0.1:9";
    ServiceSettings::current.forceRestart = true;
    tumbleguard::BuildOfflinePanel();
    auto* w = engine::FindObjectOfType<DeviceOffline>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->gameObject()->GetComponent<engine::Canvas>()->sortingOrder, 999);
    EXPECT_EQ(w->probeUrl, "http://127.0.0.1:9");
    EXPECT_TRUE(w->forceRestart);
    EXPECT_FALSE(w->OfflinePanel->activeSelf());
    EXPECT_EQ(engine::SceneStateHash(), bare);
    bool wired = false;
    for (engine::Button* b : w->gameObject()->GetComponentsInChildren<engine::Button>(true))
        wired |= b->gameObject()->name == "RestartButton";
    EXPECT_TRUE(wired);
}

}  // namespace
