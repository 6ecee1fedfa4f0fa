// The scripted device: haptic taps counted and logged, media volume in 15 steps, quitting.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/device/Device.h"

using namespace engine;

namespace {

class DeviceTest : public EngineTest {};

TEST_F(DeviceTest, HapticTapsAreCountedAndLoggedAtDebug) {
    LogCapture log;
    Device::HapticLight();
    Device::HapticLight();
    EXPECT_EQ(Device::hapticCount(), 2);
    EXPECT_EQ(log.Count("haptic tap"), 2u);
    for (const LogLine& line : log.Lines())
        if (line.text.find("haptic") != std::string::npos) {
            EXPECT_EQ(line.level, LogLevel::Debug);
        }
    Engine::ResetForTests();
    EXPECT_EQ(Device::hapticCount(), 0);
}

TEST_F(DeviceTest, MediaVolumeStaysInItsStepsAndReportsChanges) {
    std::vector<int> seen;
    Device::onMediaVolumeChanged.Connect([&](int v) { seen.push_back(v); });
    const int tries[] = {3, 3, 99, -4, Device::kMaxMediaVolume};
    for (int v : tries) Device::SetMediaVolume(v);
    EXPECT_EQ(seen, (std::vector<int>{3, 15, 0, 15}));
    EXPECT_EQ(Device::mediaVolume(), 15);
}

TEST_F(DeviceTest, ScriptedFactsAndQuit) {
    Device::advertisingId = "abc";
    Device::osRelease = "13";
    EXPECT_FALSE(Application::isQuitRequested());
    Device::Quit();
    EXPECT_TRUE(Application::isQuitRequested());
    Engine::ResetForTests();
    EXPECT_EQ(Device::advertisingId, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Device::osRelease, "14");
    EXPECT_FALSE(Application::isQuitRequested());
}

}  // namespace
