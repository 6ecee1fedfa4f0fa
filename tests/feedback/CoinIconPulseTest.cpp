// The reward coin icon swells with every coin a flight pays and settles back to its own size:
// capped however many coins arrive at once, back exactly at rest, silent once destroyed.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "feedback/CoinIconPulse.h"
#include "feedback/ParticleControl.h"
#include "platform/core/Engine.h"
#include "platform/core/Time.h"

namespace {

class CoinIconPulseTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        ParticleControl::OnCoinAddedAction.Clear();
        iconGo = engine::GameObject::Create("CoinIcon");
        iconGo->transform()->SetLocalScale(glm::vec3(2.f));
        pulse = iconGo->AddComponent<CoinIconPulse>();
        Frames(1);
    }
    void TearDown() override {
        ParticleControl::OnCoinAddedAction.Clear();
        EngineTest::TearDown();
    }
    float Scale() const { return iconGo->transform()->localScale().x; }
    static void Coins(int n) {
        for (int i = 0; i < n; ++i) ParticleControl::OnCoinAddedAction.Invoke();
    }

    engine::GameObject* iconGo = nullptr;
    CoinIconPulse* pulse = nullptr;
};

TEST_F(CoinIconPulseTest, EachCoinSwellsTheIconUpToTheCap) {
    struct Case {
        int coins;
        float swell;
    };
    const Case cases[] = {{1, 0.12f}, {2, 0.24f}, {3, 0.35f}, {500, 0.35f}};
    for (const Case& c : cases) {
        Coins(c.coins);
        EXPECT_NEAR(pulse->pulse(), c.swell, 1e-5f) << c.coins;
        EXPECT_NEAR(Scale(), 2.f * (1.f + c.swell), 1e-5f) << "relative to its own size; " << c.coins;
        Frames(120);
        ASSERT_EQ(pulse->pulse(), 0.f) << c.coins;
    }
}

TEST_F(CoinIconPulseTest, SettlesBackExactlyToItsOwnSize) {
    Coins(1);
    float last = Scale();
    for (int f = 0; f < 10; ++f) {
        Frames(1);
        EXPECT_LE(Scale(), last) << "shrinks every frame, frame " << f;
        last = Scale();
    }
    Frames(60);
    EXPECT_EQ(iconGo->transform()->localScale(), glm::vec3(2.f));
}

TEST_F(CoinIconPulseTest, AStreamOfCoinsKeepsItSwollenThenItSettles) {
    // One coin a frame, as a flight pays them: the kicks outrun the settling.
    for (int f = 0; f < 30; ++f) {
        Coins(1);
        Frames(1);
        EXPECT_GT(pulse->pulse(), 0.05f) << f;
    }
    Frames(60);
    EXPECT_EQ(pulse->pulse(), 0.f);
}

TEST_F(CoinIconPulseTest, SettlesWhileTheGameClockIsStopped) {
    Coins(2);
    engine::Time::timeScale = 0.f;  // an ad is playing
    Frames(60);
    engine::Time::timeScale = 1.f;
    EXPECT_EQ(pulse->pulse(), 0.f);
}

TEST_F(CoinIconPulseTest, ADestroyedIconNoLongerListens) {
    engine::DestroyImmediate(iconGo);
    EXPECT_FALSE(ParticleControl::OnCoinAddedAction.HasHandlers());
    Coins(3);  // would touch the destroyed icon if it still listened
}

}  // namespace
