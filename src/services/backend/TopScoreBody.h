// Reads the backend's answer to a top-score request. The answer is parsed as JSON, so a player
// whose name happens to contain "[]" is a name like any other, not an empty board.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/Score.h"

namespace Nembra::OrvDigital {

struct TopScoreRead {
    enum class Kind { Empty, List, Failure };
    Kind kind = Kind::Failure;
    std::vector<Score> scores;  // the records in order, for a List
    std::string error;          // why, for a Failure

    // The lines a client logs for this result: "leaderboard is empty"; "score count: N" and
    // "score 0: …"; or "trial error: …" (an error line).
    std::vector<std::string> LogLines() const;
};

class TopScoreBody {
  public:
    // A longer list is refused, not cut: a board that size is no top-score answer.
    static constexpr size_t kMaxScores = 1000;

    // An empty array is Empty, a non-empty one a List; anything else is a Failure.
    static TopScoreRead Read(std::string_view body);
};

}  // namespace Nembra::OrvDigital
