// The frame loop: a simulation step (time, input, starts, physics, updates, routines, late
// updates, end of frame: destruction, scene reload, saving), then drawing.
#include "platform/core/Engine.h"

#include <algorithm>

#include "platform/core/Routine.h"

namespace engine {

void Engine::AddHook(Phase phase, std::function<void()> fn) {
    hooks_[static_cast<int>(phase)].push_back(std::move(fn));
}

// By index: a hook added by a hook of the same phase runs in this pass too.
void Engine::RunHooks(Phase phase) {
    auto& hooks = hooks_[static_cast<int>(phase)];
    for (size_t i = 0; i < hooks.size(); ++i) hooks[i]();
}

void Engine::Step(float unscaledDt) {
    Time::Advance(std::min(unscaledDt, kMaxFrameTime));
    RunHooks(Phase::Input);
    World::RunPendingStarts();
    RunHooks(Phase::Physics);
    World::RunUpdate();
    RoutineScheduler::Tick();
    World::RunInvokes();
    RunHooks(Phase::AfterRoutines);
    World::RunLateUpdate();
    RunHooks(Phase::AfterLateUpdate);
    World::RunEndOfFrame();
    RunHooks(Phase::EndOfFrame);
}

void Engine::Render() {
    RunHooks(Phase::Render);
}

void Engine::Tick(float unscaledDt) {
    Step(unscaledDt);
    Render();
}

void Engine::ResetForTests() {
    World::Reset();
    RoutineScheduler::Reset();
    SceneManager::Reset();
    Time::Reset();
    RunHooks(Phase::Reset);
}

}  // namespace engine
