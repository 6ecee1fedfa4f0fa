/*
 * Reads a coin balance from a JSON node through JsonFields and prints it as one line, with missing
 * keys left at their defaults.
 */
#include "services/backend/LoyaltyBalance.h"

#include "services/backend/JsonFields.h"

namespace Nembra::OrvDigital {

// A balance sent as text still counts: "12.9" gives 12 coins.
LoyaltyBalance::LoyaltyBalance(const engine::Json& node)
    : id(JsonFields::Int32(node, "id")),
      email(JsonFields::Text(node, "email")),
      coins(JsonFields::Int32(node, "coins")),
      created_at(JsonFields::Text(node, "created_at")),
      updated_at(JsonFields::Text(node, "updated_at")) {}

std::string LoyaltyBalance::ToString() const {
    return "id: " + std::to_string(id) + ", email: " + JsonFields::Printed(email) +
           ", coins: " + std::to_string(coins) + ", created_at: " + JsonFields::Printed(created_at) +
           ", updated_at: " + JsonFields::Printed(updated_at);
}

}  // namespace Nembra::OrvDigital
