// The current sound device and the per-frame audio step.
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"

namespace engine {

// Holds the one device that all sources play through and makes sure there is one: a null device is
// created on first use, or when SetDevice is given null. SetDevice swaps the device before it
// calls RestartAll, because RestartAll asks device() where to start the voices.
void AudioSystem::SetDevice(std::unique_ptr<IAudioDevice> device) {
    device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
    AudioSource::RestartAll();
}

IAudioDevice& AudioSystem::device() {
    if (!device_) device_ = std::make_unique<NullAudioDevice>();
    return *device_;
}

NullAudioDevice* AudioSystem::nullDevice() {
    return dynamic_cast<NullAudioDevice*>(&device());
}

void AudioSystem::Tick() {
    AudioSource::TickAll();
}

void AudioSystem::Reset() {
    AudioListener::Reset();
    device().ResetForTests();
}

}  // namespace engine
