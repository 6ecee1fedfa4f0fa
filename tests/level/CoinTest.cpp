// Taking a coin: hidden and untouchable at once, burst played, gone after three seconds.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "level/Coin.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace {

// Builds a coin with a mesh, a collider and a one-shot particle burst as its child, collects it
// and follows it until it is destroyed. Collecting takes effect at once on the renderer, the
// collider and the burst, while the object stays alive so that the burst can finish. The tests
// step time in frames of 1/60 second and watch the coin through a Ref, which turns false on
// destruction.
class CoinTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        coinObject = engine::GameObject::Create("Coin");
        coin = coinObject->AddComponent<Coin>();
        coin->renderer = coinObject->AddComponent<engine::MeshRenderer>();
        coin->collider = coinObject->AddComponent<engine::SphereCollider>();
        burst = engine::GameObject::Create("Burst", coinObject->transform())
                    ->AddComponent<engine::ParticleSystem>();
        burst->playOnAwake = false;
        burst->looping = false;
        burst->duration = 1.f;
        burst->startLifetime = engine::ParticleRange(1.f);
        burst->Stop(true);  // went live with the default play-on-awake before these settings
        coin->explodeParticles = burst;
        handle = coinObject;
    }

    engine::GameObject* coinObject = nullptr;
    Coin* coin = nullptr;
    engine::ParticleSystem* burst = nullptr;
    engine::Ref<engine::GameObject> handle;
};

TEST_F(CoinTest, CollectHidesDisablesBurstsAndDestroysAfterThreeSeconds) {
    Frames(1);
    // Proves that the query finds the coin beforehand, so the empty result after Collect means
    // something.
    ASSERT_FALSE(engine::Physics::OverlapSphere({0, 0, 0}, 1.f).empty());
    coin->Collect();
    EXPECT_FALSE(coin->renderer->enabled());
    EXPECT_FALSE(coin->collider->enabled());
    EXPECT_TRUE(engine::Physics::OverlapSphere({0, 0, 0}, 1.f).empty());
    EXPECT_TRUE(burst->isPlaying());

    Frames(170);  // 2.83 s
    EXPECT_TRUE(handle);
    // 170 + 15 = 185 frames are about 3.08 s, just past the three seconds.
    Frames(15);
    EXPECT_FALSE(handle);
}

TEST_F(CoinTest, SecondCollectDoesNotReplayOrPostponeTheDestruction) {
    coin->Collect();
    Frames(120);                                       // 2 s
    // Duration and particle lifetime are 1 s each, so three steps of 1 s go past the end of the
    // burst.
    for (int i = 0; i < 3; ++i) burst->Simulate(1.f);  // the one-shot burst has run its course
    ASSERT_FALSE(burst->isPlaying());
    coin->Collect();
    EXPECT_FALSE(burst->isPlaying());
    // 120 + 65 = 185 frames after the first Collect. Had the second call restarted the delay, the
    // coin would last until about frame 300.
    Frames(65);
    EXPECT_FALSE(handle);
}

TEST_F(CoinTest, CollectWithoutSceneReferencesStillRemovesTheCoin) {
    auto* bare = engine::GameObject::Create("BareCoin");
    engine::Ref<engine::GameObject> bareHandle = bare;
    // Renderer, collider and burst are all unset, and Collect must skip them and still schedule
    // the destruction.
    bare->AddComponent<Coin>()->Collect();
    Frames(185);
    EXPECT_FALSE(bareHandle);
}

}  // namespace
