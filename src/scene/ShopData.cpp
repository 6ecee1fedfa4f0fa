// Checks of the "shop" section: whole, positive prices that a balance can reach, and a squad
// price table that never gets cheaper.
#include "scene/ShopData.h"

namespace tumbleguard {
namespace {

// Turns the level file's "shop" section into a ShopSpec, or into a text that names the first
// fault. Each check returns "" when all is well and otherwise a message made of source, path and
// reason, which ReadShopSpec passes on at once. It checks the section's shape and keys before the
// values, fills a local spec, and writes `out` only on success.
std::string ShopFault(const std::string& source, const std::string& path, const std::string& what) {
    return source + ": " + path + ": " + what;
}

// A whole number within [min, kShopMaxPrice]; "" when fine.
std::string ShopPrice(const engine::Json& v, const std::string& source, const std::string& path, int min,
                      int* out) {
    // Tests the JSON type, not the value, so 250.0 is refused although it is whole.
    if (!v.is_number_integer())
        return ShopFault(source, path, "expected a whole number of coins, found " + v.dump());
    // Read wider than int so that a number such as 3000000000 is compared with the limits as it
    // stands, before the narrowing below.
    const long long n = v.get<long long>();
    if (n < min || n > kShopMaxPrice)
        return ShopFault(source, path,
                         "value " + v.dump() + " is outside " + std::to_string(min) + " to " +
                             std::to_string(kShopMaxPrice));
    *out = static_cast<int>(n);
    return "";
}

}  // namespace

// These values do not pass through the checks of ReadShopSpec, so an edit must itself keep the
// squad prices from falling and within the limits.
ShopSpec DefaultShopSpec() {
    ShopSpec spec;
    spec.itemPrice = 250;
    spec.rewardAmount = 3000;
    spec.squadPrices = {100, 200, 350, 550, 800, 1100, 1500, 2000, 2600, 3300};
    return spec;
}

std::string ReadShopSpec(const engine::Json& root, const std::string& source, ShopSpec* out) {
    auto shop = root.find("shop");
    // Road-only data sets (tests, tools) may leave the prices to the defaults.
    if (shop == root.end()) {
        *out = DefaultShopSpec();
        return "";
    }
    // A section that is present but null ends here as a fault; it does not count as left out.
    if (!shop->is_object())
        return ShopFault(source, "shop", "expected an object, found " + std::string(shop->type_name()));
    // Runs before the search for missing fields, so a misspelt key is reported under its own name.
    for (const auto& [key, value] : shop->items())
        if (key != "itemPrice" && key != "rewardAmount" && key != "squadPrices")
            return ShopFault(source, "shop." + key, "unknown shop value (misspelt?)");
    for (const char* key : {"itemPrice", "rewardAmount", "squadPrices"})
        if (!shop->contains(key))
            return ShopFault(source, "shop", std::string("missing field \"") + key + "\"");

    ShopSpec spec;
    // A price must be at least 1, whereas the reward below may be 0.
    if (std::string e = ShopPrice(shop->at("itemPrice"), source, "shop.itemPrice", 1, &spec.itemPrice);
        !e.empty())
        return e;
    if (std::string e =
            ShopPrice(shop->at("rewardAmount"), source, "shop.rewardAmount", 0, &spec.rewardAmount);
        !e.empty())
        return e;
    const engine::Json& prices = shop->at("squadPrices");
    if (!prices.is_array())
        return ShopFault(source, "shop.squadPrices",
                         "expected an array, found " + std::string(prices.type_name()));
    // The button sells all but the last level, so two entries are the least that sells anything.
    if (prices.size() < 2 || prices.size() > kShopMaxSquadLevels)
        return ShopFault(source, "shop.squadPrices",
                         "expected 2 to " + std::to_string(kShopMaxSquadLevels) + " prices, found " +
                             std::to_string(prices.size()));
    for (size_t i = 0; i < prices.size(); ++i) {
        const std::string at = "shop.squadPrices[" + std::to_string(i) + "]";
        int price = 0;
        if (std::string e = ShopPrice(prices[i], source, at, 1, &price); !e.empty()) return e;
        // Equal neighbours pass: 100, 200, 200 is accepted, while 100, 200, 150 fails at
        // shop.squadPrices[2]. The first entry has nothing to be compared with.
        if (!spec.squadPrices.empty() && price < spec.squadPrices.back())
            return ShopFault(
                source, at,
                "a price below the one before it (" + std::to_string(spec.squadPrices.back()) + ")");
        spec.squadPrices.push_back(price);
    }
    *out = std::move(spec);
    return "";
}

}  // namespace tumbleguard
