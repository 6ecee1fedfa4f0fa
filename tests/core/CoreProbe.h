// Test helpers for the engine core: a component that records each lifecycle call into one shared
// log and can run injected code from inside any of them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace coretest {

inline std::vector<std::string>& CallLog() {
    static std::vector<std::string> calls;
    return calls;
}

class Probe : public engine::Component {
  public:
    using Hook = std::function<void(Probe*)>;
    explicit Probe(std::string tagName = "P") : tag(std::move(tagName)) {}

    std::string tag;
    int updates = 0;
    Hook onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

    void Awake() override { Record("Awake", onAwake); }
    void OnEnable() override { Record("OnEnable", onEnable); }
    void Start() override { Record("Start", onStart); }
    void Update() override {
        ++updates;
        Record("Update", onUpdate);
    }
    void LateUpdate() override { Record("LateUpdate", onLateUpdate); }
    void OnDisable() override { Record("OnDisable", onDisable); }
    void OnDestroy() override { Record("OnDestroy", onDestroy); }

  private:
    // The hook is copied first: it may destroy this component, and with it the hook itself.
    void Record(const char* what, const Hook& hook) {
        CallLog().push_back(tag + "." + what);
        if (hook) {
            Hook run = hook;
            run(this);
        }
    }
};

// Calls since the last Take(), then forgets them.
inline std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(CallLog());
    return out;
}

class CoreTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        CallLog().clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        CallLog().clear();
    }
    static void Tick() { engine::Engine::Tick(1.f / 60.f); }
};

}  // namespace coretest
