// Shared test fixture: a clean engine for every test.
#pragma once
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/core/Engine.h"

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::InstallPlatform();
        engine::Engine::ResetForTests();
    }
    void TearDown() override { engine::Engine::ResetForTests(); }
    static void Frames(int n, float dt = 1.f / 60.f) { engine::Engine::RunFrames(n, dt); }
};
