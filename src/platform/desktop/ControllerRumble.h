// The phone's light haptic tap on the desktop: a short rumble of the first connected game
// controller. With none connected a tap does nothing; one plugged in later is found at the next tap.
#pragma once

struct _SDL_GameController;

namespace engine {

class ControllerRumble {
  public:
    static constexpr unsigned short kLowStrength = 0x3000;
    static constexpr unsigned short kHighStrength = 0x6000;
    static constexpr unsigned kTapMilliseconds = 40;

    ControllerRumble() = default;
    ControllerRumble(const ControllerRumble&) = delete;
    ControllerRumble& operator=(const ControllerRumble&) = delete;
    ~ControllerRumble() { Close(); }

    // Starts SDL's controller support and routes Device::HapticLight here. False (and no hook)
    // when SDL cannot give controller support at all.
    bool Open();
    // Gives the hook back and lets go of the controller; before SDL itself is shut down.
    void Close();

    // One rumble on the connected controller; true when one took it.
    bool Tap();
    bool hasController() const { return controller_ != nullptr; }

  private:
    bool FindController();

    _SDL_GameController* controller_ = nullptr;
    bool open_ = false;
};

}  // namespace engine
