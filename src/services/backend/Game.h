// The game's entry of the remote configuration document: ad settings, links, texts and reward
// amounts. Field names follow the document's keys, so a document and its record read alike.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {

class Game {
  public:
    // An ad timer the document leaves out (or sets to null) reads as this, not as 0.
    static constexpr int32_t kDefaultAdTimer = 30;

    Game() = default;
    explicit Game(const engine::Json& node);

    // One log line of the fields worth seeing; the interval, timers and rewards are left out.
    std::string ToString() const;

    int32_t id = 0;
    std::optional<std::string> name;
    // Text, since it may hold a range such as "2-5".
    std::optional<std::string> ads_between_levels;
    int32_t flag_ad_volume = 0;
    int32_t flag_admob = 0;
    int32_t flag_loyalty_android = 0;
    int32_t flag_loyalty_ios = 0;
    int32_t ad_timer = kDefaultAdTimer;
    std::optional<std::string> android_link;
    std::optional<std::string> ios_link;
    std::optional<std::string> android_text;
    std::optional<std::string> ios_text;
    std::optional<std::string> social_media_image;
    std::optional<std::string> social_media_text;
    int32_t twitter_points = 0;
    int32_t facebook_points = 0;
    int32_t share_points = 0;
    std::optional<std::string> tac_link;
    std::optional<std::string> google_play_link;
    std::optional<std::string> app_store_link;
    int32_t play_timer = 0;
    int32_t reward_timer = 0;
    int32_t reward_highscore = 0;
    std::optional<std::string> device;
};

}  // namespace Nembra::OrvDigital
