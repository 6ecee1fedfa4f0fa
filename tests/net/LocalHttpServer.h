// A cpp-httplib server on 127.0.0.1 at a free port, in a thread of its own, for the HTTP client's
// tests and bench; stopped and joined when it goes, so nothing outlives the test.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace engine::test {

class LocalHttpServer {
  public:
    // Plain HTTP.
    LocalHttpServer() : server_(std::make_unique<httplib::Server>()) {}
    // HTTPS with the given PEM certificate chain and key.
    LocalHttpServer(const std::string& certFile, const std::string& keyFile)
        : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {}
    ~LocalHttpServer() { Stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& Routes() { return *server_; }

    // Binds, starts serving and returns once the accept loop runs (a stop before that would be
    // lost and the join would hang).
    void Start() {
        if (!server_->is_valid()) throw std::runtime_error("local server: bad certificate or key");
        // Headers and body leave in separate writes; with Nagle on, each answer would wait out
        // the client's delayed acknowledgement.
        server_->set_tcp_nodelay(true);
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("local server: cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_->is_running()) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("local server: no start");
            std::this_thread::yield();
        }
    }

    void Stop() {
        stopping_ = true;
        if (!thread_.joinable()) return;
        server_->stop();
        thread_.join();
    }

    // For handlers that hold an answer back: true once the server is going away.
    bool Stopping() const { return stopping_; }
    int Port() const { return port_; }
    std::string Url(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

}  // namespace engine::test
