// The events say what a player did, never who: no device id, no address, no name.
#include "services/consent/AnalyticsInit.h"

#include "core/GameFlow.h"
#include "core/PlayerPrefsManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/SafeInt.h"

void AnalyticsInit::Awake() {
    // A second copy destroys itself before connecting to the game events, so a level's start or
    // end is not recorded twice.
    if (instance && instance.Get() != this) {
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    // The handlers capture a raw this, so OnDestroy has to disconnect all three before the object
    // goes.
    gameSet_ = Quillo::GameFlow::onGameSet.Connect([this] { LevelStarted(); });
    completeSet_ = Quillo::GameFlow::onLevelCompleteSet.Connect([this](int) { LevelEnded("complete"); });
    gameoverSet_ = Quillo::GameFlow::onGameoverSet.Connect([this] { LevelEnded("gameover"); });
}

void AnalyticsInit::Start() {
    engine::Analytics::CheckAndFixDependenciesAsync(&AnalyticsInit::OnDependencies);
}

void AnalyticsInit::OnDestroy() {
    // A rejected copy can end up here too; it made no connections and must not clear the
    // survivor's instance.
    if (instance.Get() != this) return;
    Quillo::GameFlow::onGameSet.Disconnect(gameSet_);
    Quillo::GameFlow::onLevelCompleteSet.Disconnect(completeSet_);
    Quillo::GameFlow::onGameoverSet.Disconnect(gameoverSet_);
    instance = nullptr;
}

// Being static, it touches no component state, so the answer may arrive after the object is gone.
void AnalyticsInit::OnDependencies(engine::DependencyStatus status) {
    if (!engine::Analytics::IsAvailable(status)) {
        engine::Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                           engine::DependencyStatusName(status));
        return;
    }
    engine::Analytics::SetAnalyticsCollectionEnabled(true);
    engine::Analytics::LogEvent("session_start");
}

void AnalyticsInit::LevelStarted() {
    // A saved level of 0 is reported as 1; the saturating add keeps the largest int from
    // overflowing.
    level_ = engine::SaturatingAdd(Quillo::PlayerPrefsManager::GetLevel(), 1);
    playing_ = true;
    engine::Analytics::LogEvent("level_start", {{"level", int64_t{level_}}});
}

void AnalyticsInit::LevelEnded(const char* result) {
    // One end per start: a second notification of the same end (a repeated request) is not news.
    if (!playing_) return;
    // Until the next LevelStarted, a gameover that follows a complete is dropped as well.
    playing_ = false;
    engine::Analytics::LogEvent("level_end", {{"level", int64_t{level_}}, {"result", std::string(result)}});
}
