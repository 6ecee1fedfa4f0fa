// The window's side of video: each open stream gets an mpv render context on the window's GL
// context, and its frames are drawn into its render texture's GL storage through an FBO — on the
// main thread in the render phase, and only when mpv has said a new frame is ready. The UI then
// samples that storage (TextureFor). The storage is two textures: a frame is drawn into the one
// not shown and shown from the next frame on, so the UI never samples a texture whose drawing is
// still under way (a software rasteriser would make the main thread wait for it). Installed as
// the players' video output while it lives.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/video/IVideoOutput.h"

struct mpv_render_context;

namespace engine {

class RenderTexture;

struct GlVideoStats {
    int framesDrawn = 0;      // by mpv, into textures, since the last reset
    int framesSkipped = 0;    // ready but with nowhere to go (no texture, no size yet)
    double lastDrawUs = 0.0;  // the last RenderDue's mpv draws, wall time
};

class GlVideoBridge final : public IVideoOutput {
  public:
    // Needs the window's GL context current, as do all the calls below.
    GlVideoBridge();
    ~GlVideoBridge() override;
    GlVideoBridge(const GlVideoBridge&) = delete;
    GlVideoBridge& operator=(const GlVideoBridge&) = delete;

    bool Attach(VideoSurface& surface) override;
    void Detach(VideoSurface& surface) override;

    // Draws each stream's new frame, if it has one, into its texture. Leaves the framebuffer,
    // viewport-independent state and bindings the renderer relies on as it found them.
    void RenderDue();
    // The GL texture with what was drawn into `texture`; 0 before anything was (or since it
    // was released), so the caller can draw a plain colour instead.
    unsigned TextureFor(const RenderTexture* texture) const;

    const GlVideoStats& stats() const { return stats_; }
    int streams() const { return static_cast<int>(streams_.size()); }

  private:
    struct Stream {
        mpv_render_context* context = nullptr;
        VideoSurface* surface = nullptr;
        std::atomic<bool> frameReady{true};  // set from mpv's threads by the update callback
    };
    struct Target {
        unsigned texture[2] = {0, 0}, fbo[2] = {0, 0};
        int width = 0, height = 0;
        uint64_t version = 0;
        int shown = -1;                      // the buffer the UI samples; -1 before a frame was drawn
        int drawnTo = -1;                    // the buffer drawn this frame, shown from the next
        std::weak_ptr<RenderTexture> owner;  // the storage goes once the texture does
    };

    bool Draw(Stream& stream);
    Target* Storage(const std::shared_ptr<RenderTexture>& texture, int width, int height);
    static void ReleaseTarget(Target& t);
    void DropOrphansAndFlip();

    std::vector<std::unique_ptr<Stream>> streams_;
    std::unordered_map<uint64_t, Target> targets_;
    GlVideoStats stats_;
};

}  // namespace engine
