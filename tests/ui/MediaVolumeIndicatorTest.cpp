// The simulated volume's overlay: hidden until the volume changes, the steps lit to the volume,
// gone after its moment of real time, kept across scene loads, and no part of the fingerprint.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneManager.h"
#include "platform/core/StateHash.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/MediaVolumeIndicator.h"

using namespace engine;

namespace {

// Changes the simulated media volume by key presses and by direct calls, then checks the overlay
// through isShowing and the colours of its steps. SetUp switches the device to the simulated
// volume before it builds the indicator, then runs one frame, so a test starts with the overlay
// built and hidden.
class MediaVolumeIndicatorTest : public EngineTest {
  protected:
    MediaVolumeIndicator* indicator = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        Device::UseSimulatedMediaVolume();
        indicator = MediaVolumeIndicator::Build();
        Frames(1);
    }
    int LitSteps() const {
        int lit = 0;
        for (const Ref<Image>& step : indicator->steps) lit += step->color == indicator->litColor ? 1 : 0;
        return lit;
    }
    // The release is injected after the frame, so this frame sees the key go down and the release
    // waits for the next one.
    static void Press(KeyCode key) {
        Input::InjectKeyDown(key);
        Frames(1);
        Input::InjectKeyUp(key);
    }
};

TEST_F(MediaVolumeIndicatorTest, ShowsTheNewVolumeForAMomentOfRealTime) {
    ASSERT_EQ(indicator->steps.size(), size_t(Device::kMaxMediaVolume));
    EXPECT_FALSE(indicator->isShowing());
    Time::timeScale = 0.f;  // a paused game: the overlay still goes away on time
    Press(KeyCode::VolumeDown);
    EXPECT_TRUE(indicator->isShowing());
    // One step down from a starting volume of 10; VolumeUp brings it back to 10 below.
    EXPECT_EQ(LitSteps(), 9);
    Frames(80, 1.f / 60.f);  // 1.35 s
    Press(KeyCode::VolumeUp);
    EXPECT_EQ(LitSteps(), 10);
    // The first press is now more than 160 frames back, about 2.7 s, the second about 80. Twelve
    // more frames add 0.2 s and end the moment.
    Frames(80, 1.f / 60.f);
    EXPECT_TRUE(indicator->isShowing()) << "a second change starts the moment again";
    Frames(12, 1.f / 60.f);
    EXPECT_FALSE(indicator->isShowing());
}

TEST_F(MediaVolumeIndicatorTest, LightsNoneAtZeroAndAllAtTheTop) {
    Device::SetMediaVolume(0);
    // No frame runs between the change and the count, so the steps must be recoloured within the
    // call.
    EXPECT_EQ(LitSteps(), 0);
    Device::SetMediaVolume(15);
    EXPECT_EQ(LitSteps(), 15);
    // No change, nothing shown again.
    Frames(120);
    Device::SetMediaVolume(15);
    EXPECT_FALSE(indicator->isShowing());
}

TEST_F(MediaVolumeIndicatorTest, OutlivesSceneLoadsAndStaysOutOfTheFingerprint) {
    constexpr int kScene = 9301;
    SceneRegistry::Register(kScene, [] {
        GameObject::Create("Runner")->transform()->SetPosition({1.f, 0.f, 3.f});
    });
    SceneManager::LoadSceneNow(kScene);
    Frames(1);
    // Taken while the overlay is hidden, to compare with the hash once it is showing.
    const uint64_t hidden = SceneStateHash();
    Device::SetMediaVolume(3);
    EXPECT_TRUE(indicator->isShowing());
    EXPECT_EQ(SceneStateHash(), hidden);
    SceneManager::LoadSceneNow(kScene);
    Frames(1);
    ASSERT_TRUE(indicator->isShowing()) << "kept across the load";
    Device::SetMediaVolume(5);
    EXPECT_EQ(LitSteps(), 5);
}

}  // namespace
