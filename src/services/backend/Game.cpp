/*
 * Fills a Game record from one JSON node and prints it as a log line. The constructor hands each
 * key to JsonFields, which supplies a default instead of failing, so a Game can be built from
 * whatever node a list holds. ToString reads the finished fields back and changes nothing.
 */
#include "services/backend/Game.h"

#include <fmt/format.h>

#include "services/backend/JsonFields.h"

namespace Nembra::OrvDigital {

// A node that is not an object has no members to find, so the record equals a default one. The
// fallback of ad_timer covers only a missing or null key: "45.9" reads as 45, while "abc" or true
// is present but no number and gives 0, not 30.
Game::Game(const engine::Json& node)
    : id(JsonFields::Int32(node, "id")),
      name(JsonFields::Text(node, "name")),
      ads_between_levels(JsonFields::Text(node, "ads_between_levels")),
      flag_ad_volume(JsonFields::Int32(node, "flag_ad_volume")),
      flag_admob(JsonFields::Int32(node, "flag_admob")),
      flag_loyalty_android(JsonFields::Int32(node, "flag_loyalty_android")),
      flag_loyalty_ios(JsonFields::Int32(node, "flag_loyalty_ios")),
      ad_timer(JsonFields::Int32(node, "ad_timer", kDefaultAdTimer)),
      android_link(JsonFields::Text(node, "android_link")),
      ios_link(JsonFields::Text(node, "ios_link")),
      android_text(JsonFields::Text(node, "android_text")),
      ios_text(JsonFields::Text(node, "ios_text")),
      social_media_image(JsonFields::Text(node, "social_media_image")),
      social_media_text(JsonFields::Text(node, "social_media_text")),
      twitter_points(JsonFields::Int32(node, "twitter_points")),
      facebook_points(JsonFields::Int32(node, "facebook_points")),
      share_points(JsonFields::Int32(node, "share_points")),
      tac_link(JsonFields::Text(node, "tac_link")),
      google_play_link(JsonFields::Text(node, "google_play_link")),
      app_store_link(JsonFields::Text(node, "app_store_link")),
      play_timer(JsonFields::Int32(node, "play_timer")),
      reward_timer(JsonFields::Int32(node, "reward_timer")),
      reward_highscore(JsonFields::Int32(node, "reward_highscore")),
      device(JsonFields::Text(node, "device")) {}

// Some labels differ from the document's keys, for example flag_advolume for flag_ad_volume and
// fbpoints for facebook_points, so searching a log by key can miss them.
std::string Game::ToString() const {
    // The spelled-out return type avoids a copy: the reference points into this record or to the
    // static empty string in Printed, and both outlive the formatting.
    auto text = [](const std::optional<std::string>& t) -> const std::string& {
        return JsonFields::Printed(t);
    };
    return fmt::format(
               "id: {}, name: {}, flag_advolume: {}, flag_admob: {}, flag_loyalty_android: {}, "
               "flag_loyalty_ios: {}, ad_timer: {}, androidlink: {}, ioslink: {}",
               id, text(name), flag_ad_volume, flag_admob, flag_loyalty_android, flag_loyalty_ios, ad_timer,
               text(android_link), text(ios_link)) +
           ", androidtext: " + text(android_text) + ", iostext: " + text(ios_text) +
           ", socialmediaimage: " + text(social_media_image) +
           ", socialmediatext: " + text(social_media_text) +
           fmt::format(
               ", twitterpoints: {}, fbpoints: {}, sharepoints: {}, tnclink: {}, google_play_link: {}, "
               "app_store_link: {}, device: {}",
               twitter_points, facebook_points, share_points, text(tac_link), text(google_play_link),
               text(app_store_link), text(device));
}

}  // namespace Nembra::OrvDigital
