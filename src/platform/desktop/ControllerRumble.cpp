// Rumble through SDL's game-controller layer; controllers are looked for at a tap, not every
// frame, since taps are rare.
#include "platform/desktop/ControllerRumble.h"

#include <SDL.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/device/Device.h"

namespace engine {

bool ControllerRumble::Open() {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Info(std::string("no controller rumble: ") + SDL_GetError());
        return false;
    }
    open_ = true;
    Device::SetHapticHook([this] { Tap(); });
    return true;
}

void ControllerRumble::Close() {
    if (!open_) return;
    open_ = false;
    Device::SetHapticHook(nullptr);
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool ControllerRumble::FindController() {
    if (controller_ && SDL_GameControllerGetAttached(controller_)) return true;
    if (controller_) SDL_GameControllerClose(controller_);  // unplugged since the last tap
    controller_ = nullptr;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count && !controller_; ++i)
        if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    return controller_ != nullptr;
}

bool ControllerRumble::Tap() {
    if (!open_ || !FindController()) return false;
    // A controller without motors refuses; the tap is then simply not felt.
    return SDL_GameControllerRumble(controller_, kLowStrength, kHighStrength, kTapMilliseconds) == 0;
}

}  // namespace engine
