// Starts analytics once per run: asks for the dependency check and switches collection on when
// it reports them available (an error line otherwise; the game plays on). It then records the
// session and each level's start and end from the game's state events. One per process: it
// survives scene reloads and a copy created by a later scene removes itself.
#pragma once
#include "platform/analytics/Analytics.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

class AnalyticsInit : public engine::Component {
  public:
    static inline engine::Ref<AnalyticsInit> instance;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // What the dependency check's answer does; public for the tests.
    static void OnDependencies(engine::DependencyStatus status);

  private:
    void LevelStarted();
    void LevelEnded(const char* result);

    int level_ = 0;  // 1-based, as the level started: completing it saves the next one
    bool playing_ = false;
    engine::EventConnection gameSet_, completeSet_, gameoverSet_;
};
