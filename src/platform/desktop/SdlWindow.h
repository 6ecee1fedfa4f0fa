// The desktop window: SDL2 with an OpenGL 3.3 core context (GLES 3.0 where only that exists).
// It turns window, mouse, touch and key events into the engine's input model.
#pragma once
#include <string>

#include "platform/core/Application.h"
#include "platform/desktop/WindowPresence.h"

struct SDL_Window;

namespace engine {

class SdlWindow {
  public:
    struct Options {
        int width = 720;
        int height = 1280;
        std::string title = "Tumbleguard";
        bool vsync = true;
        bool hidden = false;  // for offscreen screenshots
        // Multisampling is dropped on a CPU rasteriser, where it costs several times the frame,
        // unless the frames are for looking at rather than playing (screenshots).
        bool multisampleOnSoftware = false;
    };

    // Returns false (and logs why) when no display or no GL context can be had.
    bool Open(const Options& options);
    void Close();
    ~SdlWindow() { Close(); }

    // Handles pending events; false once the window was asked to close.
    bool PumpEvents();
    void Present();
    void ToggleFullscreen();
    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    bool isGles() const { return gles_; }
    // SDL's video driver in use ("x11", "wayland", "offscreen", ...); empty when closed.
    std::string videoDriver() const;
    // The display's refresh rate in Hz; 0 when unknown.
    double refreshHz() const;
    // Whether the driver accepted waiting for the display on each swap (it may still not wait).
    bool vsync() const { return vsync_; }
    // Seconds since the previous call, from the real clock.
    float FrameSeconds();

    // Longest clipboard text a paste hands to a text field (the field's own limit cuts further).
    static constexpr size_t kMaxPasteBytes = 4096;

  private:
    void RefreshSize();
    void SyncTextInput();
    void Paste();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool gles_ = false;
    bool fullscreen_ = false;
    bool vsync_ = false;
    unsigned long long lastCounter_ = 0;
    long long activeFinger_ = -1;
    bool textInputOn_ = false;
    // Focus and minimising are the application's pause and resume.
    WindowPresence presence_{[](bool away) { Application::SetPaused(away); }};
};

}  // namespace engine
