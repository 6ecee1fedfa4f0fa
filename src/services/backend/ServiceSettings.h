// The build's service values: the two backend hosts, the game's id and name, the four ad unit
// ids, the connectivity probe and how requests connect. Read from one JSON file at start;
// a bad value stops the game with one line naming the file and the key.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Http.h"

namespace Nembra::OrvDigital {

struct AdUnitIds {
    std::string banner;
    std::string interstitial;
    std::string rewarded;
    std::string appOpen;
};

class ServiceSettings {
  public:
    static constexpr long kMaxTimeoutMs = 600000;
    // Settings files are a few hundred bytes.
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    std::string backendUrl;  // configuration, top scores, score upload; no trailing '/'; empty: no backend
    std::string deviceUrl;   // address lookup and device-id upload; no trailing '/'
    std::string gameId = "5";
    std::string gameName = "Tumbleguard";  // as the consent texts name the game
    AdUnitIds adUnits;                     // each of the form /CODE,CODE/NAME
    static bool IsAdUnitId(std::string_view id);
    std::string probeUrl;  // fetched to tell whether the device is online; empty: no watchdog
    // Coming back online after an offline probe asks for a restart instead of carrying on.
    bool forceRestart = false;
    // Probing goes on while offline; false: it stops at the first offline probe until retried.
    bool autoRefreshPostOffline = true;
    std::string caFile;  // certificate authorities to trust; empty: the system's
    long connectTimeoutMs = 10000;
    long requestTimeoutMs = 30000;

    // What the services read; set by the app at start (until then: empty hosts and the defaults).
    static ServiceSettings current;

    // On failure returns nullopt and sets *error to one line "<file>: <key>: <what is wrong>".
    static std::optional<ServiceSettings> Load(const std::filesystem::path& file, std::string* error);
    // `file` names the text in errors and anchors a relative ca_file.
    static std::optional<ServiceSettings> Parse(std::string_view text, const std::filesystem::path& file,
                                                std::string* error);

    // An http or https URL with a host and no spaces or control characters; empty when it is
    // one, otherwise what is wrong with it.
    static std::string UrlProblem(std::string_view url);

    // Both hosts at one backend (a local or test server).
    void PointAt(std::string_view backend);
    // The HTTP client's settings: the CA file, the time-outs and the plain user agent.
    engine::HttpSettings Http() const;
};

}  // namespace Nembra::OrvDigital
