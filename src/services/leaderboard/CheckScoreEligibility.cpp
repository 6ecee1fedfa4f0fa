// Score eligibility: the score under consideration is remembered; the comparison runs when the
// online top list arrives from the backend client.
#include "services/leaderboard/CheckScoreEligibility.h"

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
}

void CheckScoreEligibility::NowCheck(int score) {
    engine::Log::Info("checking score eligibility");
    maxscored = score;
}

}  // namespace Nembra::OrvDigital
