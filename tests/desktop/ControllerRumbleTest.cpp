// The desktop's haptic tap with no game controller connected: the tap is counted, nothing
// rumbles, nothing breaks, and closing gives the hook back.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/desktop/ControllerRumble.h"
#include "platform/device/Device.h"

namespace {

using engine::ControllerRumble;
using engine::Device;

class ControllerRumbleTest : public EngineTest {};

TEST_F(ControllerRumbleTest, WithoutAControllerATapIsOnlyCounted) {
    ControllerRumble rumble;
    if (!rumble.Open()) GTEST_SKIP() << "no SDL controller support here";
    Device::HapticLight();
    if (rumble.hasController()) GTEST_SKIP() << "a game controller is connected";
    EXPECT_EQ(Device::hapticCount(), 1);
    EXPECT_FALSE(rumble.Tap());
    rumble.Close();
    EXPECT_FALSE(rumble.Tap()) << "closed: it no longer touches SDL";
    Device::HapticLight();  // the hook is gone with it
    EXPECT_EQ(Device::hapticCount(), 2);
    EXPECT_TRUE(rumble.Open()) << "it can be opened again";
    rumble.Close();
}

}  // namespace
