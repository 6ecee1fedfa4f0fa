// A player's loyalty coin balance on the backend, kept for a loyalty feature.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/Json.h"

namespace Nembra::OrvDigital {

class LoyaltyBalance {
  public:
    LoyaltyBalance() = default;
    explicit LoyaltyBalance(const engine::Json& node);

    std::string ToString() const;

    int32_t id = 0;
    std::optional<std::string> email;
    int32_t coins = 0;
    std::optional<std::string> created_at;
    std::optional<std::string> updated_at;
};

}  // namespace Nembra::OrvDigital
