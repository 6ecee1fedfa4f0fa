/*
 * Reads a record of loyalty actions from a JSON node through JsonFields and prints it with every
 * field on one line.
 */
#include "services/backend/LoyaltyInfoDetails.h"

#include <fmt/format.h>

#include "services/backend/JsonFields.h"

namespace Nembra::OrvDigital {

// The three action fields stay plain integers, so a JSON true gives 0, not 1; a 1 or "1" gives 1.
LoyaltyInfoDetails::LoyaltyInfoDetails(const engine::Json& node)
    : id(JsonFields::Int32(node, "id")),
      video_game_id(JsonFields::Int32(node, "video_game_id")),
      email(JsonFields::Text(node, "email")),
      twitter_share(JsonFields::Int32(node, "twitter_share")),
      review_app(JsonFields::Int32(node, "review_app")),
      facebook_share(JsonFields::Int32(node, "facebook_share")),
      created_at(JsonFields::Text(node, "created_at")),
      updated_at(JsonFields::Text(node, "updated_at")) {}

// A null text prints as nothing, so a missing email and an empty one look the same here.
std::string LoyaltyInfoDetails::ToString() const {
    return fmt::format(
        "id: {}, video_game_id: {}, email: {}, twitter_share: {}, review_app: {}, facebook_share: {}, "
        "created_at: {}, updated_at: {}",
        id, video_game_id, JsonFields::Printed(email), twitter_share, review_app, facebook_share,
        JsonFields::Printed(created_at), JsonFields::Printed(updated_at));
}

}  // namespace Nembra::OrvDigital
