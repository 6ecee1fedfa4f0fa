// One entry of a scoreboard: the document's "score" list or the top-score list.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {

class Score {
  public:
    Score() = default;
    explicit Score(const engine::Json& node);

    // "player: Ann, score: 120"
    std::string ToString() const;

    std::optional<std::string> player;
    int32_t score = 0;
};

}  // namespace Nembra::OrvDigital
