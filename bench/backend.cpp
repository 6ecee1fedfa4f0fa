// The local backend under a burst: 500 clients, each with a new connection of its own (HTTPS, as
// the game talks to it), released at once to ask for the same top list. Prints the latency spread and fails
// when any answer differs.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/BackendProcess.h"

namespace {

constexpr int kClients = 500;
// Uploads go out one after another under distinct names, runner0 to runner59, before any client
// thread exists, so the list is settled when the burst reads it.
constexpr int kUploads = 60;
// Only printed beside the measured p99; missing it does not change the exit code.
constexpr double kGoalP99Ms = 50.0;

// Each call gives a separate client, so no two threads share a connection.
std::unique_ptr<httplib::Client> ClientFor(const engine::test::BackendProcess& backend) {
    auto client = std::make_unique<httplib::Client>(backend.url());
    if (backend.url().starts_with("https")) {
        client->set_ca_cert_path(backend.caFile().c_str());
        client->enable_server_certificate_verification(true);
    }
    // In seconds: a stalled request ends as a failed result instead of holding up the join.
    client->set_connection_timeout(10);
    client->set_read_timeout(10);
    return client;
}

double Percentile(const std::vector<double>& sorted, double p) {
    const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    // --http: the same burst without TLS, to tell the handshakes' share from the server's own.
    // --warm: each client connects (and shakes hands) before the release, so only the requests
    // themselves are timed.
    engine::test::BackendProcess::Options options;
    bool warm = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--http") {
            options.http = true;
        } else if (arg == "--warm") {
            warm = true;
        } else {
            std::fprintf(stderr, "bench_backend: unknown argument %s (--http, --warm)\n", argv[i]);
            return 2;
        }
    }
    engine::test::BackendProcess backend(options);
    if (!backend.started()) {
        std::fprintf(stderr, "bench_backend: the backend did not start\n");
        return 1;
    }
    auto uploader = ClientFor(backend);
    for (int i = 0; i < kUploads; ++i) {
        // 37 and 101 share no factor, so the 60 scores are all different (0, 37, 74, 10, ...) and
        // no tie can leave the order open.
        auto res = uploader->Post("/video_games/score/save",
                                  httplib::Params{{"video_game_id", "5"},
                                                  {"player", "runner" + std::to_string(i)},
                                                  {"score", std::to_string((i * 37) % 101)},
                                                  {"ip", ""},
                                                  {"ua", "bench"}});
        if (!res || res->status != 200) {
            std::fprintf(stderr, "bench_backend: upload %d failed\n", i);
            return 1;
        }
    }

    // Both vectors get their full size up front: each thread writes only its own element, so no
    // lock is needed.
    std::vector<double> ms(kClients, -1.0);
    std::vector<std::string> bodies(kClients);
    // The extra count is for the main thread, which arrives after starting all the clients.
    std::latch ready(kClients + 1);
    std::vector<std::thread> threads;
    threads.reserve(kClients);
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            auto client = ClientFor(backend);
            if (warm) {
                // Without keep-alive the connection would close after this first answer, and the
                // timed request would pay for a new one.
                client->set_keep_alive(true);
                client->Get("/ipAddress");
            }
            ready.arrive_and_wait();
            const auto start = std::chrono::steady_clock::now();
            auto res = client->Get("/video_games/topscore/5");
            ms[i] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // A failed request leaves its body empty, which counts as differing below; its time
            // still enters the spread.
            if (res && res->status == 200) bodies[i] = res->body;
        });
    }
    ready.arrive_and_wait();
    for (auto& t : threads) t.join();

    const std::string expected = uploader->Get("/video_games/topscore/5")->body;
    const auto differing =
        std::count_if(bodies.begin(), bodies.end(), [&](const auto& b) { return b != expected; });
    std::sort(ms.begin(), ms.end());
    std::printf("backend topscore_concurrent=%d p50_ms=%.2f p99_ms=%.2f max_ms=%.2f goal_p99_ms=%.0f\n",
                kClients, Percentile(ms, 0.50), Percentile(ms, 0.99), ms.back(), kGoalP99Ms);
    // The size check rejects an empty JSON list, "[]", on which all clients could agree.
    if (differing > 0 || expected.size() < 3) {
        std::fprintf(stderr, "bench_backend: %ld of %d answers missing or not the same list\n",
                     static_cast<long>(differing), kClients);
        return 1;
    }
    return backend.Stop() == 0 ? 0 : 1;
}
