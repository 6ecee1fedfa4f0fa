// What tests of the services do around a local backend: point the client at it, and step frames
// that wait for the network's answers.
#pragma once
#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/Engine.h"
#include "platform/net/Http.h"
#include "services/backend/ServiceSettings.h"
#include "support/BackendProcess.h"

namespace engine::test {

// The services' backend and device address become the backend's, and its certificate authority
// is trusted. The caller restores ServiceSettings::current and the HTTP settings afterwards.
inline void PointServicesAt(const BackendProcess& backend) {
    ASSERT_TRUE(backend.started());
    Nembra::OrvDigital::ServiceSettings::current.backendUrl = backend.url();
    Nembra::OrvDigital::ServiceSettings::current.deviceUrl = backend.url();
    HttpSettings http;
    http.caFile = backend.caFile().string();
    Http::Configure(http);
}

// One frame, then every answer in flight before the next: game time stands still while the
// network works. False when an answer took longer than ten seconds of real time.
inline bool FrameAndAnswers(float dt = 1.f / 60.f) {
    Engine::Tick(dt);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Http::InFlight() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Http::Poll(5);
    }
    return true;
}

}  // namespace engine::test
