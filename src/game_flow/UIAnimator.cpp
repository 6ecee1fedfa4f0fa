// Level-complete animation. The ribbon's resting place is taken once, so a second completion
// while the first animation runs starts from the right place instead of a displaced one.
#include "game_flow/UIAnimator.h"

#include "game_flow/UIManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"

namespace Quillo {

namespace {
// Plays the level-complete screen as a single coroutine: everything is first put in its hidden or
// displaced start pose, then each element is tweened in after the previous one's time has passed.
// UIManager's level-complete event starts it with the star count, and a new event replaces a
// sequence still in progress. Elements whose references are unset are skipped, while their waits
// still run.
void UIAnimatorSetScale(engine::RectTransform* rt, float s) {
    if (rt) {
        engine::Tween::CancelAll(rt->transform());
        rt->transform()->SetLocalScale(glm::vec3(s));
    }
}
void UIAnimatorPop(engine::RectTransform* rt, float duration) {
    if (rt) engine::Tween::Scale(rt->transform(), glm::vec3(1.f), duration).SetEase(engine::Ease::BackOut);
}
// Returns the filled star inside a slot, or null for a missing container, an index outside the
// slots or a slot with no child; the scale helpers accept that null.
engine::RectTransform* UIAnimatorStar(engine::RectTransform* container, int slot) {
    if (!container || slot < 0 || slot >= container->transform()->childCount()) return nullptr;
    engine::Transform* s = container->transform()->GetChild(slot);
    if (s->childCount() == 0) return nullptr;
    return s->GetChild(0)->gameObject()->GetComponent<engine::RectTransform>();
}
}  // namespace

void UIAnimator::Start() {
    UIManager::onLevelCompleteSet.Add(this, &UIAnimator::StartLevelCompleteAnimation);
    subscribed_ = true;
}

void UIAnimator::OnDestroy() {
    if (subscribed_) UIManager::onLevelCompleteSet.Remove(this, &UIAnimator::StartLevelCompleteAnimation);
    subscribed_ = false;
}

void UIAnimator::StartLevelCompleteAnimation(int starsCount) {
    // Two sequences at once would fight over the same scales and the ribbon position.
    if (running_.IsValid()) StopCoroutine(running_);
    running_ = StartCoroutine(Animate(starsCount));
}

engine::Routine UIAnimator::Animate(int starsCount) {
    engine::RectTransform* ribbon = topRibbon.Get();
    if (ribbon) {
        engine::Tween::CancelAll(ribbon);
        if (!restKnown_) {
            ribbonRest_ = ribbon->anchoredPosition;
            restKnown_ = true;
        }
        ribbon->anchoredPosition = ribbonRest_ + glm::vec2(0.f, kRibbonDrop);
    }
    UIAnimatorSetScale(levelCompleteTextContainer.Get(), 0.f);
    // Every slot is zeroed, not just the earned ones, so two stars out of three leave the third
    // hidden.
    if (engine::RectTransform* stars = starsContainer.Get())
        for (int i = 0; i < stars->transform()->childCount(); ++i)
            UIAnimatorSetScale(UIAnimatorStar(stars, i), 0.f);
    UIAnimatorSetScale(nextButton.Get(), 0.f);
    if (ribbon) engine::Tween::MoveAnchored(ribbon, ribbonRest_, kRibbonTime).SetEase(engine::Ease::BackOut);
    co_await engine::Wait::Seconds(kRibbonTime);

    UIAnimatorPop(levelCompleteTextContainer.Get(), kTextTime);
    co_await engine::Wait::Seconds(kTextTime);

    for (int i = 0; i < starsCount; ++i) {
        // More stars than slots: the extra ones have nothing to show, but keep the timing.
        UIAnimatorPop(UIAnimatorStar(starsContainer.Get(), i), kStarTime);
        co_await engine::Wait::Seconds(kStarTime);
    }
    UIAnimatorPop(nextButton.Get(), kButtonTime);
    // Clears the handle, so the next start has nothing to stop. The button's pop may still be
    // running, and the next reset cancels it.
    running_ = {};
}

}  // namespace Quillo
