// Score eligibility: the score under consideration is remembered; the comparison runs when the
// online top list arrives from the backend client.
#include "services/leaderboard/CheckScoreEligibility.h"

#include "core/ServiceRequests.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace Nembra::OrvDigital {

void CheckScoreEligibility::Awake() {
    if (instance && instance.Get() != this) {
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    Quillo::ServiceRequests::scoreReached.Add(this, &CheckScoreEligibility::NowCheck);
    Quillo::ServiceRequests::leaderboardRequested.Add(this, &CheckScoreEligibility::OpenLeaderboard);
}

void CheckScoreEligibility::OnDestroy() {
    Quillo::ServiceRequests::scoreReached.Remove(this, &CheckScoreEligibility::NowCheck);
    Quillo::ServiceRequests::leaderboardRequested.Remove(this, &CheckScoreEligibility::OpenLeaderboard);
}

void CheckScoreEligibility::OpenLeaderboard() {
    if (engine::GameObject* panel = PanelLeaderboard.Get()) panel->SetActive(true);
}

void CheckScoreEligibility::NowCheck(int score) {
    engine::Log::Info("checking score eligibility");
    maxscored = score;
}

}  // namespace Nembra::OrvDigital
