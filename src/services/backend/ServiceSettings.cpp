// Every key is checked and unknown keys are refused: a misspelt key would otherwise leave a
// default in place without a word, and the game would talk to the wrong host.
#include "services/backend/ServiceSettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/ui/Utf8.h"

namespace Nembra::OrvDigital {

ServiceSettings ServiceSettings::current;

namespace {

using engine::Json;

constexpr size_t kMaxUrlLength = 2048;
constexpr size_t kMaxAdUnitLength = 256;
constexpr size_t kMaxGameIdDigits = 9;
constexpr int kMaxGameNameChars = 40;

constexpr std::array<std::string_view, 11> kKeys = {
    "backend_url", "device_url",         "game_id",           "game_name",
    "ad_units",    "probe_url",          "force_restart",     "auto_refresh_post_offline",
    "ca_file",     "connect_timeout_ms", "request_timeout_ms"};
// The order matters: Reader::AdUnits pairs these names by index with the fields they fill.
constexpr std::array<std::string_view, 4> kAdUnitKeys = {"banner", "interstitial", "rewarded", "app_open"};

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Renders a value on one line for an error message. Invalid UTF-8 is replaced because dump would
// otherwise throw on it. A dump longer than 80 bytes is cut to 77 plus "...", which keeps it at
// 80.
std::string Shown(const Json& v) {
    std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 80) text = text.substr(0, 77) + "...";
    return text;
}

// Reads one file's values; the first fault found is the one reported.
class Reader {
  public:
    Reader(const Json& root, std::string source) : root_(root), source_(std::move(source)) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // A non-empty error_ is also what failed() tests, so recording a message marks the whole read
    // as failed.
    void Fail(std::string_view key, const std::string& what) {
        if (error_.empty()) error_ = source_ + ": " + std::string(key) + ": " + what;
    }

    // The path prefixes the reported key: "baner" inside "ad_units" is reported as
    // "ad_units.baner", while the root passes an empty path and reports the bare key.
    bool RefuseUnknownKeys(const Json& object, std::string_view path, auto const& known) {
        for (const auto& [key, value] : object.items()) {
            bool isKnown = false;
            for (std::string_view k : known) isKnown = isKnown || k == key;
            if (!isKnown) {
                Fail(path.empty() ? key : std::string(path) + "." + key, "unknown key (misspelt?)");
                return false;
            }
        }
        return true;
    }

    // Returns a pointer into the document, valid only as long as the document is. Null means the
    // key is absent, which is an error only when it is required. A key holding JSON null is found,
    // so it reaches the caller's type check and fails there.
    const Json* Field(const Json& object, std::string_view key, std::string_view path, bool required) {
        const auto it = object.find(key);
        if (it == object.end()) {
            if (required) Fail(path, "missing");
            return nullptr;
        }
        return &*it;
    }

    // An empty result means either an absent optional key, with no error recorded, or a failure
    // already passed to Fail. Callers can simply return in both cases, since Parse checks failed()
    // after each read.
    std::optional<std::string> String(const Json& object, std::string_view key, std::string_view path,
                                      bool required = true) {
        const Json* v = Field(object, key, path, required);
        if (!v) return std::nullopt;
        if (!v->is_string()) {
            Fail(path, "expected a string, found " + Shown(*v));
            return std::nullopt;
        }
        return v->get<std::string>();
    }

    // Writes the target only once the text has passed UrlProblem. Trailing slashes are then
    // dropped, so a URL ending in "/api//" is stored ending in "/api".
    void Url(std::string_view key, std::string& out) {
        const auto text = String(root_, key, key);
        if (!text) return;
        if (const std::string problem = ServiceSettings::UrlProblem(*text); !problem.empty()) {
            Fail(key, problem);
            return;
        }
        out = *text;
        while (out.size() > 1 && out.back() == '/') out.pop_back();
    }

    // The id stays text, so leading zeros survive: "007" is kept as "007". An unquoted 7 is
    // refused by String as not being a string.
    void GameId(std::string& out) {
        const auto text = String(root_, "game_id", "game_id");
        if (!text) return;
        bool digits = !text->empty() && text->size() <= kMaxGameIdDigits;
        for (const char c : *text) digits = digits && c >= '0' && c <= '9';
        if (!digits) {
            Fail("game_id", "expected 1 to 9 digits, found " + Shown(Json(*text)));
            return;
        }
        out = *text;
    }

    // Shown in the consent texts: printable, on one line.
    void GameName(std::string& out) {
        const auto text = String(root_, "game_name", "game_name", false);
        if (!text) return;
        bool printable = engine::Utf8::Sanitize(*text) == *text;
        for (const char c : *text)
            printable = printable && (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        const int chars = engine::Utf8::Count(*text);
        if (!printable || chars < 1 || chars > kMaxGameNameChars) {
            Fail("game_name", "expected 1 to " + std::to_string(kMaxGameNameChars) +
                                  " printable characters, found " + Shown(Json(*text)));
            return;
        }
        out = *text;
    }

    void AdUnits(AdUnitIds& out) {
        const Json* units = Field(root_, "ad_units", "ad_units", true);
        if (!units) return;
        if (!units->is_object()) {
            Fail("ad_units",
                 "expected an object of banner, interstitial, rewarded and app_open, found " + Shown(*units));
            return;
        }
        if (!RefuseUnknownKeys(*units, "ad_units", kAdUnitKeys)) return;
        std::string* slots[] = {&out.banner, &out.interstitial, &out.rewarded, &out.appOpen};
        for (size_t i = 0; i < kAdUnitKeys.size() && !failed(); ++i) {
            const std::string path = "ad_units." + std::string(kAdUnitKeys[i]);
            const auto id = String(*units, kAdUnitKeys[i], path);
            if (!id) return;
            if (id->empty() || id->size() > kMaxAdUnitLength) {
                Fail(path, "expected an ad unit id of 1 to " + std::to_string(kMaxAdUnitLength) +
                               " characters, found " + Shown(Json(*id)));
                return;
            }
            if (!ServiceSettings::IsAdUnitId(*id)) {
                Fail(path, "expected an ad unit id of the form /CODE,CODE/NAME, found " + Shown(Json(*id)));
                return;
            }
            *slots[i] = *id;
        }
    }

    // An absent or empty value leaves the target as it was. A relative path is resolved against
    // the settings file's folder rather than the working directory: "ca.pem" named in
    // conf/settings.json becomes conf/ca.pem.
    void CaFile(const std::filesystem::path& settingsFile, std::string& out) {
        const auto text = String(root_, "ca_file", "ca_file", false);
        if (!text || text->empty()) return;
        std::filesystem::path path(*text);
        if (path.is_relative()) path = settingsFile.parent_path() / path;
        std::error_code ec;
        // With an error_code the check returns false instead of throwing, so a path that cannot be
        // examined ends in the same one-line error.
        if (!std::filesystem::is_regular_file(path, ec)) {
            Fail("ca_file", "no such file: " + path.string());
            return;
        }
        out = path.string();
    }

    void Flag(std::string_view key, bool& out) {
        const Json* v = Field(root_, key, key, false);
        if (!v) return;
        if (!v->is_boolean()) {
            Fail(key, "expected true or false, found " + Shown(*v));
            return;
        }
        out = v->get<bool>();
    }

    // An absent key keeps the default already in the target.
    void Timeout(std::string_view key, long& out) {
        const Json* v = Field(root_, key, key, false);
        if (!v) return;
        // The type test comes first because get would throw on a string. 1.5 and "5000" are
        // refused there; an unsigned number too large for long long turns negative and is caught
        // by the lower bound.
        if (!v->is_number_integer() || v->get<long long>() < 1 ||
            v->get<long long>() > ServiceSettings::kMaxTimeoutMs) {
            Fail(key, "expected whole milliseconds from 1 to " +
                          std::to_string(ServiceSettings::kMaxTimeoutMs) + ", found " + Shown(*v));
            return;
        }
        out = static_cast<long>(v->get<long long>());
    }

  private:
    // Borrowed, not copied: the parsed document must outlive the reader, as it does in Parse.
    const Json& root_;
    std::string source_;
    std::string error_;
};

}  // namespace

std::string ServiceSettings::UrlProblem(std::string_view url) {
    if (url.size() > kMaxUrlLength)
        return "a URL of more than " + std::to_string(kMaxUrlLength) + " characters";
    // Index of the first character after the scheme: 8 for https, 7 for http. The host check below
    // starts there.
    size_t schemeEnd = 0;
    if (StartsWithNoCase(url, "https://"))
        schemeEnd = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeEnd = 7;
    else
        return "expected an http:// or https:// URL, found \"" + std::string(url.substr(0, 80)) + "\"";
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without the cast.
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return "a URL may hold no spaces or control characters, found \"" +
                   std::string(url.substr(0, 80)) + "\"";
    }
    if (url.size() == schemeEnd || url[schemeEnd] == '/' || url[schemeEnd] == '?' || url[schemeEnd] == '#')
        return "the URL names no host: \"" + std::string(url) + "\"";
    return {};
}

std::optional<ServiceSettings> ServiceSettings::Parse(std::string_view text,
                                                      const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<ServiceSettings> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::string source = file.string();
    if (text.size() > kMaxFileBytes)
        return fail(source + ": larger than " + std::to_string(kMaxFileBytes) +
                    " bytes; not a settings file");
    engine::JsonParseResult parsed = engine::ParseJson(text, source);
    if (!parsed.value) return fail(parsed.error);
    const Json& root = *parsed.value;
    if (!root.is_object()) return fail(source + ": $: expected an object of settings, found " + Shown(root));

    Reader r(root, source);
    ServiceSettings s;
    r.RefuseUnknownKeys(root, "", kKeys);
    if (!r.failed()) r.Url("backend_url", s.backendUrl);
    if (!r.failed()) r.Url("device_url", s.deviceUrl);
    if (!r.failed()) r.GameId(s.gameId);
    if (!r.failed()) r.GameName(s.gameName);
    if (!r.failed()) r.AdUnits(s.adUnits);
    if (!r.failed()) r.Url("probe_url", s.probeUrl);
    if (!r.failed()) r.Flag("force_restart", s.forceRestart);
    if (!r.failed()) r.Flag("auto_refresh_post_offline", s.autoRefreshPostOffline);
    if (!r.failed()) r.CaFile(file, s.caFile);
    if (!r.failed()) r.Timeout("connect_timeout_ms", s.connectTimeoutMs);
    if (!r.failed()) r.Timeout("request_timeout_ms", s.requestTimeoutMs);
    if (r.failed()) return fail(r.error());
    return s;
}

bool ServiceSettings::IsAdUnitId(std::string_view id) {
    // A slash, two numeric network codes joined by a comma, a slash and the unit's name.
    auto digits = [&id](size_t from, char end) -> size_t {
        size_t i = from;
        while (i < id.size() && id[i] >= '0' && id[i] <= '9') ++i;
        return i > from && i < id.size() && id[i] == end ? i + 1 : std::string_view::npos;
    };
    if (id.empty() || id[0] != '/') return false;
    const size_t second = digits(1, ',');
    if (second == std::string_view::npos) return false;
    const size_t name = digits(second, '/');
    if (name == std::string_view::npos || name >= id.size()) return false;
    return std::all_of(id.begin() + long(name), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
}

std::optional<ServiceSettings> ServiceSettings::Load(const std::filesystem::path& file, std::string* error) {
    std::string readError;
    const auto text = engine::ReadTextFile(file, &readError, kMaxFileBytes);
    if (!text) {
        if (error) *error = readError;
        return std::nullopt;
    }
    return Parse(*text, file, error);
}

// Replaces both hosts with the same text, trimmed as in Reader::Url but not passed through
// UrlProblem. The probe URL keeps its value.
void ServiceSettings::PointAt(std::string_view backend) {
    std::string url(backend);
    while (url.size() > 1 && url.back() == '/') url.pop_back();
    backendUrl = url;
    deviceUrl = url;
}

// Builds a new value on each call and reads the app version at that moment, so the version must be
// set beforehand.
engine::HttpSettings ServiceSettings::Http() const {
    engine::HttpSettings http;
    http.caFile = caFile;
    http.connectTimeoutMs = connectTimeoutMs;
    http.totalTimeoutMs = requestTimeoutMs;
    http.userAgent = "Tumbleguard/" + engine::Device::appVersionName;
    return http;
}

}  // namespace Nembra::OrvDigital
