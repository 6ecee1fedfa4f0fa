// A player's loyalty actions for one game on the backend, kept for a loyalty feature.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {

class LoyaltyInfoDetails {
  public:
    LoyaltyInfoDetails() = default;
    explicit LoyaltyInfoDetails(const engine::Json& node);

    std::string ToString() const;

    int32_t id = 0;
    int32_t video_game_id = 0;
    std::optional<std::string> email;
    int32_t twitter_share = 0;
    int32_t review_app = 0;
    int32_t facebook_share = 0;
    std::optional<std::string> created_at;
    std::optional<std::string> updated_at;
};

}  // namespace Nembra::OrvDigital
