// The scene fingerprint a replay checks: it follows the game's objects and ignores what is placed in
// screen pixels, so a window of any size and a headless run agree.
#include <gtest/gtest.h>

#include "../EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/StateHash.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleSystem.h"

namespace {

using StateHashTest = EngineTest;

TEST_F(StateHashTest, FollowsWorldObjectsAndActivation) {
    auto* runner = engine::GameObject::Create("Runner");
    runner->transform()->SetPosition({1.f, 0.f, 2.f});
    const uint64_t before = engine::SceneStateHash();
    EXPECT_EQ(before, engine::SceneStateHash());

    runner->transform()->SetPosition({1.f, 0.f, 2.01f});
    const uint64_t moved = engine::SceneStateHash();
    EXPECT_NE(before, moved);

    runner->SetActive(false);
    EXPECT_NE(moved, engine::SceneStateHash());
}

TEST_F(StateHashTest, IgnoresScreenSpaceEffects) {
    engine::GameObject::Create("Runner")->transform()->SetPosition({0.f, 0.f, 5.f});
    auto* flight = engine::GameObject::Create("CoinFlight");
    flight->AddComponent<engine::ParticleSystem>()->screenSpace = true;
    flight->transform()->SetPosition({540.f, 960.f, 0.f});
    const uint64_t big = engine::SceneStateHash();

    flight->transform()->SetPosition({270.f, 480.f, 0.f});  // the same effect in a smaller window
    EXPECT_EQ(big, engine::SceneStateHash());
}

}  // namespace
