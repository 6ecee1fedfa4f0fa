/*
 * Turns the text of a top-score answer into a TopScoreRead, and that result into log lines. Read
 * refuses bad JSON, a root that is no array and an overlong list, in that order, then builds one
 * Score per element.
 */
#include "services/backend/TopScoreBody.h"

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {
namespace {

// The kind needs no setting, since a new TopScoreRead starts as Failure.
TopScoreRead Failure(std::string error) {
    TopScoreRead read;
    read.error = std::move(error);
    return read;
}

}  // namespace

std::vector<std::string> TopScoreRead::LogLines() const {
    switch (kind) {
        case Kind::Empty:
            return {"leaderboard is empty"};
        // front() needs at least one entry, and Read sets List only for a non-empty array.
        case Kind::List:
            return {"score count: " + std::to_string(scores.size()), "score 0: " + scores.front().ToString()};
        case Kind::Failure:
            break;
    }
    return {"trial error: " + error};
}

TopScoreRead TopScoreBody::Read(std::string_view body) {
    engine::JsonParseResult parsed = engine::ParseJson(body, "top-score list");
    if (!parsed.value) return Failure(parsed.error);
    const engine::Json& root = *parsed.value;
    if (!root.is_array())
        return Failure(std::string("top-score list: expected an array, found ") + root.type_name());
    if (root.size() > kMaxScores)
        return Failure("top-score list has " + std::to_string(root.size()) + " entries, more than " +
                       std::to_string(kMaxScores));
    TopScoreRead read;
    read.kind = root.empty() ? TopScoreRead::Kind::Empty : TopScoreRead::Kind::List;
    read.scores.reserve(root.size());
    for (const engine::Json& element : root) read.scores.emplace_back(element);
    return read;
}

}  // namespace Nembra::OrvDigital
