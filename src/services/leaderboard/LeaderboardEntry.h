// One row of the leaderboard panel: a player's name, shortened to fit, and the score.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

namespace Nembra::OrvDigital {

class LeaderboardEntry : public engine::Component {
  public:
    // Longer names are cut to this many UTF-16 units and "..." added.
    static constexpr int kShownNameUnits = 12;

    engine::Ref<engine::Text> pname;
    engine::Ref<engine::Text> pscore;

    void init(const std::string& playerName, double playerScore);

    // The name as the row shows it: malformed bytes dropped, and a character that would be split
    // at the cut left out whole.
    static std::string ShownName(const std::string& name);
    // The score's shortest text: 37 gives "37", 2.5 gives "2.5".
    static std::string ScoreText(double score);
};

}  // namespace Nembra::OrvDigital
