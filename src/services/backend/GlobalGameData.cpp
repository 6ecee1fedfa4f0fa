/*
 * Builds the four record lists from a parsed root through JsonFields and joins their text forms
 * into one line.
 */
#include "services/backend/GlobalGameData.h"

#include <stdexcept>

#include "services/backend/JsonFields.h"

namespace Nembra::OrvDigital {
namespace {

template <class Record>
std::string Listed(const std::vector<Record>& records) {
    // The separator comes first and after each record, so A and B give " | A | B | " and an empty
    // list gives " | ".
    std::string text = " | ";
    for (const Record& record : records) text += record.ToString() + " | ";
    return text;
}

}  // namespace

GlobalGameData::GlobalGameData(const engine::Json& root) {
    // Null counts as primitive too and is let through on purpose: no key is found in it, so the
    // lists stay empty.
    if (root.is_primitive() && !root.is_null())
        throw std::runtime_error(std::string("configuration document is a ") + root.type_name() +
                                 ", not an object");
    game = JsonFields::List<Game>(root, "game", "/game");
    score = JsonFields::List<Score>(root, "score", "/score");
    tags_regular = JsonFields::List<TagRegular>(root, "tags_regular", "/tags_regular");
    tags_reward = JsonFields::List<TagReward>(root, "tags_reward", "/tags_reward");
}

std::string GlobalGameData::ToString() const {
    // front() on an empty vector is undefined, so this check has to precede it.
    if (game.empty()) throw std::runtime_error("configuration document has no game entry");
    return "Game: " + game.front().ToString() + " || Score: " + ScoreList() +
           " || TagsRegular: " + TagsRegularList() + " || TagsReward: " + TagsRewardList();
}

std::string GlobalGameData::ScoreList() const {
    return Listed(score);
}
std::string GlobalGameData::TagsRegularList() const {
    return Listed(tags_regular);
}
std::string GlobalGameData::TagsRewardList() const {
    return Listed(tags_reward);
}

}  // namespace Nembra::OrvDigital
