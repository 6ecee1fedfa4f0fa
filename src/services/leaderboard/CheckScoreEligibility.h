// Decides whether a completed level count may go on the online leaderboard, and holds the
// leaderboard panel that the HUD opens. The first one created survives scene reloads.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace Nembra::OrvDigital {

class CheckScoreEligibility : public engine::Component {
  public:
    static inline engine::Ref<CheckScoreEligibility> instance;
    static inline const std::string KEY_MAX_SCORE = "maxscore";

    // Scene settings.
    engine::Ref<engine::GameObject> PanelLeaderboard;
    engine::Ref<engine::GameObject> EnterName;
    bool CheckOnLoad = false;
    int charMin = 3;
    int charMax = 50;

    int maxscored = 0;

    void Awake() override;
    void OnDestroy() override;

    // Remembers the score and asks for the online top list to compare it with.
    void NowCheck(int score);
    // The menu's leaderboard button: shows the leaderboard panel.
    void OpenLeaderboard();
};

}  // namespace Nembra::OrvDigital
