// The development ad network's per-unit settings (fill rate, latency, failure mode, creative),
// read from the command line, a JSON file and the admin request, and the server's own generator
// for the fill draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dev_backend {

inline constexpr std::size_t kMaxAdUnits = 64;
inline constexpr std::size_t kMaxAdMessageBytes = 200;
inline constexpr int kMaxAdLatencyMs = 30'000;
inline constexpr int kDefaultAdLatencyMs = 150;
inline constexpr std::size_t kMaxAdUnitNameLength = 64;
inline constexpr std::size_t kMaxNetworkCodeDigits = 20;
inline constexpr std::uintmax_t kMaxAdsConfigBytes = 256 * 1024;
inline constexpr const char* kDefaultAdUnit = "*";

enum class AdMode { kOk, kNoFill, kError, kShowFail, kLateReward };
enum class AdCreativeKind { kCard, kVideo };
enum class AdFormatKind { kBanner, kInterstitial, kRewarded, kAppOpen };

struct AdUnitSettings {
    double fill = 1.0;
    int latencyMs = kDefaultAdLatencyMs;
    AdMode mode = AdMode::kOk;
    std::string message;                     // error and show_fail
    std::optional<AdCreativeKind> creative;  // none: the format's own
};

// "*" is the default of every unit without an entry of its own; an entry of its own starts from
// the built-in values, not from "*".
struct AdUnitTable {
    AdUnitSettings defaults;
    std::map<std::string, AdUnitSettings, std::less<>> units;
};

// "/NETWORK,NETWORK/name": two runs of digits and a name of 1..64 of [A-Za-z0-9_.-].
bool IsValidAdUnitId(std::string_view unit);
std::optional<AdFormatKind> ParseAdFormat(std::string_view name);
const char* AdFormatKindName(AdFormatKind format);
const char* AdModeName(AdMode mode);
AdCreativeKind EffectiveCreative(const AdUnitSettings& settings, AdFormatKind format);

// One key given as text ("fill", "latency_ms", "mode", "message", "creative"); the error names
// the key, empty when applied.
std::string ApplyAdSetting(AdUnitSettings& settings, std::string_view key, std::string_view value);
// "UNIT=key:value,key:value" of --ad-unit, merged into the table; the error, empty when applied.
std::string ApplyAdUnitArgument(AdUnitTable& table, std::string_view text);
// {"default":{...},"units":{"<id>":{...}}} of --ads-config; the error names the JSON path.
std::string ApplyAdsConfig(AdUnitTable& table, std::string_view text);

nlohmann::json AdUnitSettingsJson(const AdUnitSettings& settings);
// The same shape --ads-config reads.
nlohmann::json AdUnitTableJson(const AdUnitTable& table);

class AdNetworkConfig {
  public:
    AdNetworkConfig(AdUnitTable table, std::uint64_t seed);

    struct Decision {
        AdUnitSettings settings;
        bool filled = false;
        std::string adId;  // filled only
    };
    // The unit's settings, its fill draw and, for a fill, a fresh ad id ("dev-<format>-<n>").
    Decision DecideLoad(const std::string& unit, AdFormatKind format);

    // Form fields of the admin request (unit is "*" or an id); the error, empty when applied.
    std::string Update(const std::string& unit,
                       const std::vector<std::pair<std::string, std::string>>& fields, AdUnitSettings& now);
    nlohmann::json ToJson() const;

  private:
    const AdUnitSettings& SettingsOf(std::string_view unit) const;

    mutable std::mutex mutex_;
    AdUnitTable table_;
    std::mt19937_64 generator_;
    std::uint64_t counters_[4] = {};
};

}  // namespace dev_backend
