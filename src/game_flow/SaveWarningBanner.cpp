// Save warning: watches the store's failure count and shows the banner for a few seconds.
#include "game_flow/SaveWarningBanner.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Text.h"

namespace Quillo {

// Polls the store's failure text and streak number each frame. A failure whose streak has not been
// told yet opens the banner; later frames add unscaled time until it is hidden.
void SaveWarningBanner::Update() {
    const int streak = engine::PlayerPrefs::SaveFailureStreaks();
    const std::string& failure = engine::PlayerPrefs::SaveFailure();
    // The text can stay set for many frames, so the streak number limits it to one showing. A new
    // streak restarts the timer even while the banner is up.
    if (!failure.empty() && streak != toldStreak_) {
        toldStreak_ = streak;
        Show(failure);
        return;
    }
    if (!IsShowing()) return;
    shownFor_ += engine::Time::unscaledDeltaTime;
    if (shownFor_ >= showSeconds) banner->SetActive(false);
}

void SaveWarningBanner::Show(const std::string& failure) {
    engine::Log::Warning("telling the player progress cannot be saved: " + failure);
    if (engine::Text* text = reasonText.Get()) text->text = ReasonFor(failure);
    if (engine::GameObject* go = banner.Get()) go->SetActive(true);
    shownFor_ = 0.f;
}

bool SaveWarningBanner::IsShowing() const {
    const engine::GameObject* go = banner.Get();
    return go && go->activeSelf();
}

std::string SaveWarningBanner::ReasonFor(const std::string& failure) {
    const size_t first = failure.find(": ");
    const size_t last = failure.rfind(": ");
    if (first == std::string::npos) return failure;
    // With one separator both positions coincide, so "a: b" gives "b (a)"; with more, the middle
    // is dropped.
    return failure.substr(last + 2) + " (" + failure.substr(0, first) + ")";
}

void SaveWarningBanner::ResetStatics() {
    toldStreak_ = 0;
}

}  // namespace Quillo
