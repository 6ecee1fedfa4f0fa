// Net benchmark: 1,000 sequential GETs of a configuration-sized JSON document over loopback,
// through the engine's client (one request, Poll until its callback, then the next) against
// plain libcurl easy calls, both served by the same local server in one run. libcurl is faced
// at its best: the faster of one reused easy handle (keeping the connection alive, as the
// engine's multi handle does) and a fresh handle per request.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "net/LocalHttpServer.h"
#include "platform/net/Http.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequests = 1000;
constexpr int kRounds = 5;

// About 2 KiB of the kind of document a game's remote configuration is.
std::string ConfigDocument() {
    std::string doc = "{\n  \"version\": 7,\n  \"features\": {\n";
    for (int i = 0; i < 40; ++i) {
        doc += "    \"feature_" + std::to_string(i) + "\": {\"enabled\": " + (i % 3 ? "true" : "false") +
               ", \"weight\": " + std::to_string(i * 17 % 100) + "},\n";
    }
    doc += "    \"last\": {\"enabled\": true, \"weight\": 1}\n  }\n}\n";
    return doc;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

size_t AppendBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Times kRequests runs of fetch; false when any body differs from the document.
bool Time(const std::function<bool(std::string&)>& fetch, const std::string& expected, double& ms) {
    std::string body;
    bool same = true;
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        body.clear();
        same = fetch(body) && body == expected && same;
    }
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return same;
}

bool EasyGet(CURL* h, const std::string& url, std::string& body) {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    long status = 0;
    const bool ok = curl_easy_perform(h) == CURLE_OK;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return ok && status == 200;
}

}  // namespace

int main() {
    const std::string doc = ConfigDocument();
    engine::test::LocalHttpServer server;
    // Every client here keeps its connection; the server must not close it every few requests.
    server.Routes().set_keep_alive_max_count(kRequests * kRounds * 4);
    server.Routes().Get("/config.json", [&doc](const httplib::Request&, httplib::Response& res) {
        res.set_content(doc, "application/json");
    });
    server.Start();
    const std::string url = server.Url("/config.json");

    auto engineGet = [&url](std::string& body) {
        bool done = false, ok = false;
        engine::Http::Get(url, [&](const engine::HttpResult& r) {
            done = true;
            ok = r.ok();
            body = r.body;
        });
        // Poll(1) sleeps in poll() until the socket is ready, as curl_easy_perform does; a Poll(0)
        // spin would win by burning a core.
        while (!done) engine::Http::Poll(1);
        return ok;
    };
    CURL* reused = curl_easy_init();
    auto easyReused = [&](std::string& body) { return EasyGet(reused, url, body); };
    auto easyFresh = [&](std::string& body) {
        CURL* h = curl_easy_init();
        const bool ok = EasyGet(h, url, body);
        curl_easy_cleanup(h);
        return ok;
    };

    const std::vector<std::pair<const char*, std::function<bool(std::string&)>>> peers = {
        {"easy_reused_handle", easyReused}, {"easy_fresh_handle", easyFresh}};
    std::vector<double> engineMs;
    std::vector<std::vector<double>> peerMs(peers.size());
    bool same = true;
    std::string warm;
    same = engineGet(warm) && easyReused(warm) && same;
    for (int round = 0; round < kRounds; ++round) {
        double ms = 0;
        same = Time(engineGet, doc, ms) && same;
        engineMs.push_back(ms);
        for (size_t p = 0; p < peers.size(); ++p) {
            same = Time(peers[p].second, doc, ms) && same;
            peerMs[p].push_back(ms);
        }
    }
    curl_easy_cleanup(reused);
    engine::Http::Reset();
    server.Stop();
    if (!same) {
        std::fprintf(stderr, "net: a client got a different or failed answer\n");
        return 1;
    }

    size_t best = 0;
    for (size_t p = 1; p < peers.size(); ++p)
        if (Median(peerMs[p]) < Median(peerMs[best])) best = p;
    const double engineMedian = Median(engineMs), peerMedian = Median(peerMs[best]);
    std::printf("net requests=%d engine_ms=%.1f curl_easy_ms=%.1f ratio=%.2f curl_best=%s\n", kRequests,
                engineMedian, peerMedian, engineMedian / peerMedian, peers[best].first);
    return 0;
}
