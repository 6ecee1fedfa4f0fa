// Bringing the desktop backends up and down.
#include "platform/desktop/DesktopFrontEnd.h"

#include <algorithm>
#include <memory>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/desktop/GlRenderer.h"
#include "platform/desktop/OpenAlDevice.h"
#include "platform/desktop/Screenshot.h"
#include "platform/render/RenderWorld.h"

namespace engine {

bool DesktopFrontEnd::Open(const Options& options, std::string& error) {
    Close();
    SdlWindow::Options w;
    w.width = options.width;
    w.height = options.height;
    w.hidden = options.hidden;
    w.vsync = options.vsync;
    w.multisampleOnSoftware = options.multisampleOnSoftware;
    {
        // The window's own log lines become the one line the caller prints.
        LogCapture capture;
        Log::SetStderr(false);
        const bool ok = window_.Open(w);
        Log::SetStderr(true);
        if (!ok) {
            error = "cannot open a window";
            for (const LogLine& l : capture.Lines())
                if (l.level == LogLevel::Error) error = l.text;
            return false;
        }
    }
    if (!options.allowOffscreen && window_.videoDriver() == "offscreen") {
        window_.Close();
        error = "no display to open a window on";
        return false;
    }
    auto renderer = std::make_unique<GlRenderer>();
    if (!renderer->Init(window_.isGles())) {
        error = "the GL renderer could not start (see the log)";
        renderer.reset();
        window_.Close();
        return false;
    }
    renderer_ = renderer.get();
    RenderWorld::SetBackend(std::move(renderer));
    if (options.sound) {
        auto device = std::make_unique<OpenAlDevice>();
        if (device->Open()) AudioSystem::SetDevice(std::move(device));
    }
    rumble_.Open();  // without controller support the taps are only counted, as headless
    open_ = true;
    return true;
}

void DesktopFrontEnd::Close() {
    if (!open_) return;
    open_ = false;
    // GL objects die while the context lives; AL ones before the device closes.
    RenderWorld::SetBackend(nullptr);
    renderer_ = nullptr;
    AudioSystem::SetDevice(nullptr);
    rumble_.Close();  // before the window shuts SDL down
    window_.Close();
}

float DesktopFrontEnd::FrameSeconds() {
    return std::min(window_.FrameSeconds(), Engine::kMaxFrameTime);
}

bool DesktopFrontEnd::Screenshot(const std::string& file) {
    return WriteScreenshot(file, window_.drawableWidth(), window_.drawableHeight());
}

}  // namespace engine
