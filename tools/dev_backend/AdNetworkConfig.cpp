#include "dev_backend/AdNetworkConfig.h"

#include <charconv>
#include <cmath>

#include "dev_backend/FormFields.h"

namespace dev_backend {

namespace {

constexpr std::size_t kMaxConfigDepth = 32;
constexpr const char* kKnownKeys = "fill, latency_ms, mode, message, creative";

constexpr std::pair<AdMode, const char*> kModeNames[] = {
    {AdMode::kOk, "ok"},
    {AdMode::kNoFill, "no_fill"},
    {AdMode::kError, "error"},
    {AdMode::kShowFail, "show_fail"},
    {AdMode::kLateReward, "late_reward"},
};
constexpr std::pair<AdFormatKind, const char*> kFormatNames[] = {
    {AdFormatKind::kBanner, "banner"},
    {AdFormatKind::kInterstitial, "interstitial"},
    {AdFormatKind::kRewarded, "rewarded"},
    {AdFormatKind::kAppOpen, "app_open"},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '.' || c == '-';
}

// Consumes 1..kMaxNetworkCodeDigits digits from the front of text.
bool TakeNetworkCode(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    if (n == 0 || n > kMaxNetworkCodeDigits) return false;
    text.remove_prefix(n);
    return true;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

std::string FillError() {
    return "fill: not a number from 0 to 1";
}
std::string LatencyError() {
    return "latency_ms: not a whole number from 0 to " + std::to_string(kMaxAdLatencyMs);
}

std::string SetFill(AdUnitSettings& settings, double fill) {
    if (!std::isfinite(fill) || fill < 0.0 || fill > 1.0) return FillError();
    settings.fill = fill;
    return {};
}

std::string SetLatency(AdUnitSettings& settings, std::int64_t ms) {
    if (ms < 0 || ms > kMaxAdLatencyMs) return LatencyError();
    settings.latencyMs = static_cast<int>(ms);
    return {};
}

std::string SetMode(AdUnitSettings& settings, std::string_view name) {
    for (const auto& [mode, text] : kModeNames) {
        if (name == text) {
            settings.mode = mode;
            return {};
        }
    }
    return "mode: not ok, no_fill, error, show_fail or late_reward";
}

std::string SetMessage(AdUnitSettings& settings, std::string_view message) {
    if (message.size() > kMaxAdMessageBytes)
        return "message: longer than " + std::to_string(kMaxAdMessageBytes) + " bytes";
    if (!Utf8CodePoints(message)) return "message: not valid UTF-8";
    settings.message = std::string(message);
    return {};
}

std::string SetCreative(AdUnitSettings& settings, std::string_view name) {
    if (name == "card")
        settings.creative = AdCreativeKind::kCard;
    else if (name == "video")
        settings.creative = AdCreativeKind::kVideo;
    else
        return "creative: not card or video";
    return {};
}

std::string UnknownKey(std::string_view key) {
    return std::string(key) + ": not a setting (" + kKnownKeys + ")";
}

std::optional<double> ParseDouble(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The id itself or "*"; a unit past the bound is refused, an existing one is found.
std::string CheckUnitKey(const AdUnitTable& table, std::string_view unit) {
    if (unit == kDefaultAdUnit) return {};
    if (!IsValidAdUnitId(unit)) return "unit: not * or /digits,digits/name";
    if (!table.units.contains(unit) && table.units.size() >= kMaxAdUnits)
        return "unit: at most " + std::to_string(kMaxAdUnits) + " units";
    return {};
}

AdUnitSettings& EntryOf(AdUnitTable& table, std::string_view unit) {
    if (unit == kDefaultAdUnit) return table.defaults;
    auto it = table.units.find(unit);
    if (it == table.units.end()) it = table.units.emplace(std::string(unit), AdUnitSettings{}).first;
    return it->second;
}

std::string ApplyJsonSetting(AdUnitSettings& settings, const std::string& key, const nlohmann::json& value) {
    if (key == "fill") return value.is_number() ? SetFill(settings, value.get<double>()) : FillError();
    if (key == "latency_ms") {
        if (value.is_number_unsigned()) {
            const auto ms = value.get<std::uint64_t>();
            return ms > static_cast<std::uint64_t>(kMaxAdLatencyMs)
                       ? LatencyError()
                       : SetLatency(settings, static_cast<int>(ms));
        }
        return value.is_number_integer() ? SetLatency(settings, value.get<std::int64_t>()) : LatencyError();
    }
    if (key == "mode" || key == "message" || key == "creative") {
        if (!value.is_string()) return key + ": not a string";
        return ApplyAdSetting(settings, key, value.get<std::string>());
    }
    return UnknownKey(key);
}

std::string ApplyJsonUnit(AdUnitSettings& settings, const nlohmann::json& object, const std::string& where) {
    if (!object.is_object()) return where + ": not an object";
    for (const auto& [key, value] : object.items()) {
        if (auto error = ApplyJsonSetting(settings, key, value); !error.empty()) return where + "." + error;
    }
    return {};
}

// The parser is recursive in places; a deep file is refused before it gets there.
bool TooDeep(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxConfigDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

bool IsValidAdUnitId(std::string_view unit) {
    if (!TakeChar(unit, '/') || !TakeNetworkCode(unit) || !TakeChar(unit, ',') || !TakeNetworkCode(unit) ||
        !TakeChar(unit, '/'))
        return false;
    if (unit.empty() || unit.size() > kMaxAdUnitNameLength) return false;
    for (const char c : unit)
        if (!IsNameChar(c)) return false;
    return true;
}

std::optional<AdFormatKind> ParseAdFormat(std::string_view name) {
    for (const auto& [format, text] : kFormatNames)
        if (name == text) return format;
    return std::nullopt;
}

const char* AdFormatKindName(AdFormatKind format) {
    for (const auto& [kind, text] : kFormatNames)
        if (kind == format) return text;
    return "banner";
}

const char* AdModeName(AdMode mode) {
    for (const auto& [kind, text] : kModeNames)
        if (kind == mode) return text;
    return "ok";
}

AdCreativeKind EffectiveCreative(const AdUnitSettings& settings, AdFormatKind format) {
    if (settings.creative) return *settings.creative;
    return format == AdFormatKind::kRewarded ? AdCreativeKind::kVideo : AdCreativeKind::kCard;
}

std::string ApplyAdSetting(AdUnitSettings& settings, std::string_view key, std::string_view value) {
    if (key == "fill") {
        auto fill = ParseDouble(value);
        return fill ? SetFill(settings, *fill) : FillError();
    }
    if (key == "latency_ms") {
        auto ms = ParseInt64(value);
        return ms ? SetLatency(settings, *ms) : LatencyError();
    }
    if (key == "mode") return SetMode(settings, value);
    if (key == "message") return SetMessage(settings, value);
    if (key == "creative") return SetCreative(settings, value);
    return UnknownKey(key);
}

std::string ApplyAdUnitArgument(AdUnitTable& table, std::string_view text) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return "not UNIT=key:value,...";
    const auto unit = text.substr(0, eq);
    if (auto error = CheckUnitKey(table, unit); !error.empty()) return error;
    std::string_view rest = text.substr(eq + 1);
    if (rest.empty()) return "no key:value after the unit";
    // Applied to a copy: a bad argument leaves the table as it was.
    AdUnitSettings settings = unit == kDefaultAdUnit ? table.defaults : AdUnitSettings{};
    if (auto it = table.units.find(unit); it != table.units.end()) settings = it->second;
    while (true) {
        const auto comma = rest.find(',');
        const auto item = rest.substr(0, comma);
        const auto colon = item.find(':');
        if (colon == std::string_view::npos) return "'" + std::string(item) + "' is not key:value";
        if (auto error = ApplyAdSetting(settings, item.substr(0, colon), item.substr(colon + 1));
            !error.empty())
            return error;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    EntryOf(table, unit) = std::move(settings);
    return {};
}

std::string ApplyAdsConfig(AdUnitTable& table, std::string_view text) {
    if (TooDeep(text)) return "nested deeper than " + std::to_string(kMaxConfigDepth) + " levels";
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return std::string("not JSON: ") + e.what();
    }
    if (!doc.is_object()) return "not a JSON object";
    AdUnitTable result = table;
    for (const auto& [key, value] : doc.items()) {
        if (key == "default") {
            if (auto error = ApplyJsonUnit(result.defaults, value, "default"); !error.empty()) return error;
        } else if (key == "units") {
            if (!value.is_object()) return "units: not an object";
            for (const auto& [unit, settings] : value.items()) {
                const std::string where = "units." + unit;
                if (!IsValidAdUnitId(unit)) return where + ": not a /digits,digits/name unit id";
                if (auto error = CheckUnitKey(result, unit); !error.empty()) return where + ": " + error;
                if (auto error = ApplyJsonUnit(EntryOf(result, unit), settings, where); !error.empty())
                    return error;
            }
        } else {
            return key + ": not default or units";
        }
    }
    table = std::move(result);
    return {};
}

nlohmann::json AdUnitSettingsJson(const AdUnitSettings& settings) {
    nlohmann::json out = {{"fill", settings.fill},
                          {"latency_ms", settings.latencyMs},
                          {"mode", AdModeName(settings.mode)},
                          {"message", settings.message}};
    // Left out when the format decides, so the table reads back as a configuration file.
    if (settings.creative) out["creative"] = *settings.creative == AdCreativeKind::kVideo ? "video" : "card";
    return out;
}

nlohmann::json AdUnitTableJson(const AdUnitTable& table) {
    auto units = nlohmann::json::object();
    for (const auto& [unit, settings] : table.units) units[unit] = AdUnitSettingsJson(settings);
    return {{"default", AdUnitSettingsJson(table.defaults)}, {"units", std::move(units)}};
}

AdNetworkConfig::AdNetworkConfig(AdUnitTable table, std::uint64_t seed)
    : table_(std::move(table)), generator_(seed) {}

const AdUnitSettings& AdNetworkConfig::SettingsOf(std::string_view unit) const {
    auto it = table_.units.find(unit);
    return it == table_.units.end() ? table_.defaults : it->second;
}

AdNetworkConfig::Decision AdNetworkConfig::DecideLoad(const std::string& unit, AdFormatKind format) {
    std::lock_guard lock(mutex_);
    Decision decision{SettingsOf(unit), false, {}};
    const AdMode mode = decision.settings.mode;
    if (mode == AdMode::kNoFill || mode == AdMode::kError) return decision;
    // [0, 1): a fill of 1 always fills, 0 never.
    const double draw = std::uniform_real_distribution<double>(0.0, 1.0)(generator_);
    decision.filled = draw < decision.settings.fill;
    if (decision.filled) {
        const auto n = ++counters_[static_cast<int>(format)];
        decision.adId = std::string("dev-") + AdFormatKindName(format) + "-" + std::to_string(n);
    }
    return decision;
}

std::string AdNetworkConfig::Update(const std::string& unit,
                                    const std::vector<std::pair<std::string, std::string>>& fields,
                                    AdUnitSettings& now) {
    std::lock_guard lock(mutex_);
    if (auto error = CheckUnitKey(table_, unit); !error.empty()) return error;
    AdUnitSettings settings = unit == kDefaultAdUnit ? table_.defaults : AdUnitSettings{};
    if (auto it = table_.units.find(unit); it != table_.units.end()) settings = it->second;
    for (const auto& [key, value] : fields)
        if (auto error = ApplyAdSetting(settings, key, value); !error.empty()) return error;
    now = EntryOf(table_, unit) = std::move(settings);
    return {};
}

nlohmann::json AdNetworkConfig::ToJson() const {
    std::lock_guard lock(mutex_);
    return AdUnitTableJson(table_);
}

}  // namespace dev_backend
