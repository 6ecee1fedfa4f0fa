// The game's reading of the device's media volume: steps over the maximum, said once where it
// comes from, and never a change to the device.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineFixture.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"
#include "services/ads/OSAudioManager.h"

using Nembra::OrvDigital::OSAudioManager;

namespace {

class OSAudioManagerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The line naming the volume's source is logged once until the statics are reset, so an
        // earlier test that read the volume could otherwise use it up and break the count of 1
        // below.
        OSAudioManager::ResetStatics();
    }
};

TEST_F(OSAudioManagerTest, ReadsStepsOverTheMaximumAndSaysOnceWhereFrom) {
    engine::LogCapture log;
    engine::Device::ScriptMediaVolume(4, 15);
    EXPECT_EQ(OSAudioManager::GetDeviceMaxVolume(), 15);
    // 4 of 15 steps is about 0.267, below the 0.3 line checked next.
    EXPECT_NEAR(OSAudioManager::GetSystemVolume(), 4.f / 15.f, 1e-6f);
    EXPECT_LT(OSAudioManager::GetSystemVolume(), 0.3f);
    // 3.f / 10.f and 0.3f round to the same float, so the strict comparison is false at exactly
    // three of ten steps.
    engine::Device::ScriptMediaVolume(3, 10);
    EXPECT_FALSE(OSAudioManager::GetSystemVolume() < 0.3f) << "exactly the line is loud enough";
    // With a maximum of 0 the reading is NaN, which also fails a "< 0.3f" test; isnan is needed
    // because NaN never compares equal.
    engine::Device::ScriptMediaVolume(0, 0);
    EXPECT_EQ(OSAudioManager::GetDeviceMaxVolume(), 0);
    EXPECT_TRUE(std::isnan(OSAudioManager::GetSystemVolume()));
    EXPECT_EQ(log.Count("[OSAudioManager] media volume from the command line"), 1u);
    EXPECT_FALSE(log.Contains("Android"));
}

TEST_F(OSAudioManagerTest, SettingTheVolumeChangesNothing) {
    engine::Device::ScriptMediaVolume(4, 15);
    int changes = 0;
    engine::Device::onMediaVolumeChanged.Connect([&](int) { ++changes; });
    engine::LogCapture log;
    OSAudioManager manager;
    manager.SetSystemVolume(1.f);
    manager.SetSystemVolume(NAN);
    EXPECT_EQ(engine::Device::mediaVolume(), 4);
    EXPECT_EQ(changes, 0);
    // One line for each call, the NaN one included, unlike the source line that comes once.
    EXPECT_EQ(log.Count("leaves the device volume to the player"), 2u);
}

}  // namespace
