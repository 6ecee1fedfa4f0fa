// Test helpers: a cpp-httplib client for a running backend, trusting its CA.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/BackendProcess.h"

namespace engine::test {

inline BackendProcess::Options BackendOptions(bool http, std::vector<std::string> faults = {},
                                              std::filesystem::path dataDir = {}) {
    BackendProcess::Options options;
    options.http = http;
    options.faults = std::move(faults);
    options.dataDir = std::move(dataDir);
    return options;
}

inline std::unique_ptr<httplib::Client> ClientFor(const BackendProcess& backend) {
    auto client = std::make_unique<httplib::Client>(backend.url());
    if (backend.url().starts_with("https")) {
        client->set_ca_cert_path(backend.caFile().c_str());
        client->enable_server_certificate_verification(true);
    }
    client->set_connection_timeout(2);
    client->set_read_timeout(5);
    return client;
}

// The backend logs a request after answering it, so a line may trail the answer briefly.
inline bool WaitForLogLine(const BackendProcess& backend, const std::string& needle) {
    for (int i = 0; i < 200; ++i) {
        for (const auto& line : backend.RequestLog())
            if (line.find(needle) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace engine::test
