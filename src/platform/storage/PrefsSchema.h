// The keys a game relies on and the type and range of each, so the store can tell a damaged value
// (one that cannot be read as its key's type) from one it simply does not know.
#pragma once

#include <climits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class PrefType { Int, Float, String };

struct PrefRule {
    PrefType type = PrefType::Int;
    // Ints read back within these bounds: an out-of-range stored number reads as the nearest one.
    int min = INT_MIN;
    int max = INT_MAX;

    int Clamp(int value) const { return value < min ? min : value > max ? max : value; }
};

class PrefsSchema {
  public:
    PrefsSchema& Int(std::string key, int min = INT_MIN, int max = INT_MAX);
    PrefsSchema& String(std::string key);
    // A family of int keys: `prefix` followed by a decimal index ("ITEMUNLOCKED" + 12).
    PrefsSchema& NumberedInt(std::string prefix, int min = INT_MIN, int max = INT_MAX);

    // The rule for `key`, or none when the game does not declare it.
    std::optional<PrefRule> Find(std::string_view key) const;
    bool Empty() const { return keys_.empty() && numbered_.empty(); }

  private:
    std::map<std::string, PrefRule, std::less<>> keys_;
    std::vector<std::pair<std::string, PrefRule>> numbered_;
};

}  // namespace engine
