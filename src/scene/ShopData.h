// The shop's and the squad upgrade's prices from the "shop" section of levels.json, checked
// when the file loads so a bad price stops the game with one line naming the place.
#pragma once
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace tumbleguard {

struct ShopSpec {
    int itemPrice = 0;             // one random skin unlock
    int rewardAmount = 0;          // shown on the free-coins button
    std::vector<int> squadPrices;  // entry k: the upgrade from squad level k to k + 1
};

// The prices used when a data set has no "shop" section.
ShopSpec DefaultShopSpec();
// Reads root["shop"] into *out (the defaults when absent). Returns "" when it is fine, else "<source>: <json
// path>: <what>".
std::string ReadShopSpec(const engine::Json& root, const std::string& source, ShopSpec* out);

inline constexpr int kShopMaxPrice = 100000000;  // far below the coin counter's int limit
inline constexpr size_t kShopMaxSquadLevels = 100;

}  // namespace tumbleguard
