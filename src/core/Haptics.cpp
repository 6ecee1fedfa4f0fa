/*
 * Passes light taps to the device only while canVibrate is true.
 */
#include "core/Haptics.h"

#include "platform/device/Device.h"

void Haptics::LightImpact() {
    if (canVibrate) engine::Device::HapticLight();
}
