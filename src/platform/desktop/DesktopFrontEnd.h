// The desktop front end as one piece: the window, the GL renderer installed as the render
// backend, OpenAL installed as the sound device and a game controller's rumble as the haptic
// tap, torn down in the order GL, AL and SDL need.
#pragma once
#include <string>

#include "platform/desktop/ControllerRumble.h"
#include "platform/desktop/SdlWindow.h"

namespace engine {

class GlRenderer;

class DesktopFrontEnd {
  public:
    struct Options {
        int width = 720;
        int height = 1280;
        bool hidden = false;
        bool vsync = true;
        bool sound = true;
        // SDL falls back to an invisible offscreen display when there is no real one; that
        // is only wanted when asked for (screenshots, benchmarks).
        bool allowOffscreen = false;
        bool multisampleOnSoftware = false;  // see SdlWindow::Options
    };

    DesktopFrontEnd() = default;
    DesktopFrontEnd(const DesktopFrontEnd&) = delete;
    DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;
    ~DesktopFrontEnd() { Close(); }

    // False when no window or GL context can be had; `error` then says why in one line.
    // A missing sound device is not an error: the null device stays.
    bool Open(const Options& options, std::string& error);
    // Gives the null backends back and closes the window.
    void Close();

    bool PumpEvents() { return window_.PumpEvents(); }
    void Present() { window_.Present(); }
    // Real seconds since the previous frame, capped so a stall does not become a jump.
    float FrameSeconds();
    double refreshHz() const { return window_.refreshHz(); }
    bool vsync() const { return window_.vsync(); }
    // The frame just drawn (call before Present).
    bool Screenshot(const std::string& file);

    SdlWindow& window() { return window_; }
    GlRenderer* renderer() { return renderer_; }

  private:
    SdlWindow window_;
    ControllerRumble rumble_;         // the haptic taps, on a connected game controller
    GlRenderer* renderer_ = nullptr;  // owned by RenderWorld while installed
    bool open_ = false;
};

}  // namespace engine
