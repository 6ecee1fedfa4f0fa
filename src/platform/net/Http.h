// HTTP requests on libcurl's multi interface, without threads: requests start on the main
// thread, the engine drives every transfer once a frame (its Input phase), and each request's
// callback runs on the main thread from there, exactly once, never from inside the call that
// started it. Game code never sees curl.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct HttpResult {
    long status = 0;            // the answer's HTTP status; 0 when no answer arrived
    std::string body;           // the answer's body: text, or a file's bytes
    std::string error;          // empty on success; otherwise what went wrong, for the log
    bool networkError = false;  // no complete answer: refused, unreachable, TLS, time-out, cut off, too large
    bool httpError = false;     // an answer whose status is outside 200-299
    bool ok() const { return !networkError && !httpError; }
};

using HttpFormFields = std::vector<std::pair<std::string, std::string>>;
using HttpCallback = std::function<void(const HttpResult&)>;
using HttpRequestId = uint64_t;  // 0 never names a request

struct HttpSettings {
    std::string caFile;  // certificate authorities to trust; empty: the system's
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    std::string userAgent = "tumbleguard";
    size_t maxBodyBytes = size_t{16} << 20;  // a text answer larger than this is a network error
    size_t maxFileBytes = size_t{64} << 20;  // likewise for GetFile
    size_t maxInFlight = 64;                 // more at once fail at once (on the next Poll)
    long maxRedirects = 5;
};

class Http {
  public:
    // Applies to requests started afterwards.
    static void Configure(const HttpSettings& settings);
    static const HttpSettings& Settings();

    static HttpRequestId Get(const std::string& url, HttpCallback done);
    // The same as Get with the file limit: for media downloaded into memory.
    static HttpRequestId GetFile(const std::string& url, HttpCallback done);
    // application/x-www-form-urlencoded, every name and value encoded, in the given order.
    static HttpRequestId PostForm(const std::string& url, const HttpFormFields& fields, HttpCallback done);

    // Stops a request; its callback never runs. False when it had already finished.
    static bool Cancel(HttpRequestId id);
    // Moves every transfer on and runs the callbacks of those that finished. Waits up to waitMs
    // for activity first (0: never blocks; the frame loop passes 0).
    static void Poll(int waitMs = 0);
    static size_t InFlight();
    // Cancels everything without callbacks (engine reset, process exit).
    static void Reset();

    static std::string UrlEncode(std::string_view text);
    static std::string FormBody(const HttpFormFields& fields);
};

}  // namespace engine
