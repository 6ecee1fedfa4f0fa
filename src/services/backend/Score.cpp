/*
 * Builds one score entry from a JSON node and prints it, leaving the field lookup to JsonFields.
 */
#include "services/backend/Score.h"

#include "services/backend/JsonFields.h"

namespace Nembra::OrvDigital {

Score::Score(const engine::Json& node)
    : player(JsonFields::Text(node, "player")), score(JsonFields::Int32(node, "score")) {}

std::string Score::ToString() const {
    return "player: " + JsonFields::Printed(player) + ", score: " + std::to_string(score);
}

}  // namespace Nembra::OrvDigital
