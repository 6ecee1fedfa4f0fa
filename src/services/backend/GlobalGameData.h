// The remote configuration document as read: the game entries, a shipped scoreboard and the two
// lists of ad tags. Lists are never null; a missing or mistyped one is empty.
#pragma once
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "services/backend/Game.h"
#include "services/backend/Score.h"
#include "services/backend/TagRegular.h"
#include "services/backend/TagReward.h"

namespace Nembra::OrvDigital {

class GlobalGameData {
  public:
    GlobalGameData() = default;
    // Throws std::runtime_error for a root that is a plain scalar (string, number, bool): no
    // document at all. Any other root builds, an array or null one with four empty lists.
    explicit GlobalGameData(const engine::Json& root);

    // "Game: … || Score: … || TagsRegular: … || TagsReward: …"; throws std::runtime_error when
    // there is no game entry to show.
    std::string ToString() const;
    // " | " and then each entry's text form followed by " | ".
    std::string ScoreList() const;
    std::string TagsRegularList() const;
    std::string TagsRewardList() const;

    std::vector<Game> game;
    std::vector<Score> score;
    std::vector<TagRegular> tags_regular;
    std::vector<TagReward> tags_reward;
};

}  // namespace Nembra::OrvDigital
