// Squad-wide run / idle switch, following the game state.
#include "squad/SquadAnimator.h"

#include "game_flow/UIManager.h"
#include "platform/core/GameObject.h"
#include "squad/RunnerSkinManager.h"

namespace {
using StopAll = void (SquadAnimator::*)();
using StopWithStars = void (SquadAnimator::*)(int);
// StopRunning is overloaded, so the typed constants pick one overload each, and Add and Remove are
// given the same pointer.
constexpr StopAll kSquadAnimatorStop = &SquadAnimator::StopRunning;
constexpr StopWithStars kSquadAnimatorStopStars = &SquadAnimator::StopRunning;
}  // namespace

void SquadAnimator::Awake() {
    Quillo::UIManager::onGameSet.Add(this, &SquadAnimator::StartRunning);
    Quillo::UIManager::onLevelCompleteSet.Add(this, kSquadAnimatorStopStars);
    Quillo::UIManager::onMenuSet.Add(this, kSquadAnimatorStop);
    Quillo::UIManager::onGameoverSet.Add(this, kSquadAnimatorStop);
}

// Mirrors Awake pair by pair; the events are static and can outlive this component, so a handler
// left behind would point at a destroyed object.
void SquadAnimator::OnDestroy() {
    Quillo::UIManager::onGameSet.Remove(this, &SquadAnimator::StartRunning);
    Quillo::UIManager::onLevelCompleteSet.Remove(this, kSquadAnimatorStopStars);
    Quillo::UIManager::onMenuSet.Remove(this, kSquadAnimatorStop);
    Quillo::UIManager::onGameoverSet.Remove(this, kSquadAnimatorStop);
}

// Reaches only the direct children present at the time of the call. Runners added later by
// SquadFormation::AddRunners are started there instead, and children without a RunnerSkinManager
// are skipped.
void SquadAnimator::StartRunning() {
    engine::Transform* parent = runnersParent.Get();
    if (!parent) return;
    for (int i = 0; i < parent->childCount(); ++i)
        if (auto* skins = parent->GetChild(i)->gameObject()->GetComponent<RunnerSkinManager>())
            skins->StartRunning();
}

// A runner that Explode or Stop has detached is no longer a child, so this does not reach it.
void SquadAnimator::StopRunning() {
    engine::Transform* parent = runnersParent.Get();
    if (!parent) return;
    for (int i = 0; i < parent->childCount(); ++i)
        if (auto* skins = parent->GetChild(i)->gameObject()->GetComponent<RunnerSkinManager>())
            skins->StopRunning();
}

void SquadAnimator::StopRunning(int none) {
    StopRunning();
}
