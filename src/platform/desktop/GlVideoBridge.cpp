// mpv's render API on the window's GL context.
#include "platform/desktop/GlVideoBridge.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/core/Log.h"
#include "platform/render/RenderTexture.h"
#include "platform/video/VideoPlayer.h"

namespace engine {
namespace {

// Gives every attached video an mpv render context and turns its ready frames into GL textures
// that the UI samples. mpv's threads only raise a stream's flag; RenderDue later consumes it and
// has Draw render into a Target, found by texture id and rebuilt by Storage when the size or
// version changes. RenderDue flips before it draws, so a frame drawn in one call becomes visible
// to TextureFor in the next. Apart from the atomic flags nothing here is locked, so all other work
// belongs on the thread that holds the GL context.
void* GlVideoProcAddress(void*, const char* name) {
    return SDL_GL_GetProcAddress(name);
}

// From one of mpv's threads: only a flag, the drawing waits for the render phase.
void GlVideoFrameReady(void* data) {
    // Pairs with the acquire exchange in RenderDue. Several callbacks between two render phases
    // collapse into one flag, which is enough because RenderDue asks mpv itself what is pending.
    static_cast<std::atomic<bool>*>(data)->store(true, std::memory_order_release);
}

}  // namespace

GlVideoBridge::GlVideoBridge() {
    VideoPlayer::SetOutput(this);
}

GlVideoBridge::~GlVideoBridge() {
    // Streams still open lose their picture here, while GL and their cores both still live.
    VideoPlayer::SetOutput(nullptr);
    while (!streams_.empty()) Detach(*streams_.back()->surface);
    // A Target holds bare GL names and has no destructor, so clearing the map alone would leak
    // them.
    for (auto& [id, t] : targets_) ReleaseTarget(t);
}

bool GlVideoBridge::Attach(VideoSurface& surface) {
    auto stream = std::make_unique<Stream>();
    mpv_opengl_init_params gl{GlVideoProcAddress, nullptr};
    // A writable array, because mpv_render_param carries a non-const void pointer and a string
    // literal would not convert to it.
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, api},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    const int rc = mpv_render_context_create(&stream->context, surface.handle, params);
    // On failure the local Stream dies here and the surface is left untouched, so a later Detach
    // of it finds nothing and returns.
    if (rc < 0) {
        Log::Warning(std::string("video: no GL picture: ") + mpv_error_string(rc));
        return false;
    }
    // mpv keeps this address. It stays valid when streams_ grows, because the vector moves only
    // the unique_ptr and not the Stream. The flag starts true, so the first RenderDue queries mpv
    // even if no callback has come yet.
    mpv_render_context_set_update_callback(stream->context, GlVideoFrameReady, &stream->frameReady);
    stream->surface = &surface;
    surface.outputData = stream.get();
    streams_.push_back(std::move(stream));
    return true;
}

// Leaves targets_ alone: the last picture can still be sampled until its RenderTexture dies. A
// surface that was never attached is ignored.
void GlVideoBridge::Detach(VideoSurface& surface) {
    auto it = std::find_if(streams_.begin(), streams_.end(),
                           [&](const std::unique_ptr<Stream>& s) { return s->surface == &surface; });
    if (it == streams_.end()) return;
    // After this no update callback runs, so the flag may go with the stream.
    mpv_render_context_free((*it)->context);
    surface.outputData = nullptr;
    streams_.erase(it);
}

// GL skips zero names when deleting, so this also works on a Target that has no storage yet, as
// Storage does with a new entry. Resetting the indices makes TextureFor return 0.
void GlVideoBridge::ReleaseTarget(Target& t) {
    glDeleteFramebuffers(2, t.fbo);
    glDeleteTextures(2, t.texture);
    t.fbo[0] = t.fbo[1] = t.texture[0] = t.texture[1] = 0;
    t.shown = t.drawnTo = -1;
}

void GlVideoBridge::DropOrphansAndFlip() {
    for (auto it = targets_.begin(); it != targets_.end();) {
        Target& t = it->second;
        if (t.owner.expired()) {
            ReleaseTarget(t);
            // erase already yields the next entry; falling through to the increment would skip
            // one.
            it = targets_.erase(it);
            continue;
        }
        // With shown 0 and drawnTo 1 this gives shown 1 and drawnTo -1, and the next Draw then
        // picks buffer 0. A target without a new frame keeps what it shows.
        if (t.drawnTo >= 0) t.shown = std::exchange(t.drawnTo, -1);
        ++it;
    }
}

GlVideoBridge::Target* GlVideoBridge::Storage(const std::shared_ptr<RenderTexture>& texture, int width,
                                              int height) {
    // Creates an empty entry for a new id. Pointers to unordered_map elements survive rehashing,
    // so the returned address holds until the entry is erased.
    Target& t = targets_[texture->id()];
    // Any change of version or size discards both buffers, and the UI gets no picture until a
    // frame drawn into the new ones has been flipped in.
    if (t.texture[0] && t.version == texture->version() && t.width == width && t.height == height) return &t;
    ReleaseTarget(t);
    t.owner = texture;
    t.version = texture->version();
    t.width = width;
    t.height = height;
    glGenTextures(2, t.texture);
    glGenFramebuffers(2, t.fbo);
    bool complete = true;
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, t.texture[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // Only level 0 exists. GL's default minifying filter expects mipmaps and would leave the
        // texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture[i], 0);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Log::Warning("video: no framebuffer for a " + std::to_string(width) + "x" + std::to_string(height) +
                     " picture");
        // The entry stays in the map with zero names, so the next frame fails the reuse test and
        // tries to allocate again.
        ReleaseTarget(t);
        return nullptr;
    }
    return &t;
}

bool GlVideoBridge::Draw(Stream& stream) {
    const VideoSurface& s = *stream.surface;
    const int width = s.target ? RenderTexture::StorageSide(s.target->width, s.videoWidth) : 0;
    const int height = s.target ? RenderTexture::StorageSide(s.target->height, s.videoHeight) : 0;
    Target* t = width > 0 && height > 0 ? Storage(s.target, width, height) : nullptr;
    // A frame that has nowhere to go is still taken, or mpv's output would wait for it.
    int skip = t ? 0 : 1;
    int block = 0;  // the frame is due now: never wait in here for its display time
    // Picks the buffer that is not on show: shown -1 or 1 gives 0, shown 0 gives 1.
    const int buffer = t && t->shown == 0 ? 1 : 0;
    mpv_opengl_fbo fbo{t ? static_cast<int>(t->fbo[buffer]) : 0, width, height, GL_RGBA8};
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
                                 {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(stream.context, params);
    if (!t) {
        ++stats_.framesSkipped;
        return false;
    }
    t->drawnTo = buffer;
    ++stats_.framesDrawn;
    return true;
}

void GlVideoBridge::RenderDue() {
    // Comes before the early return so that orphans are freed, and the last drawn frame is shown,
    // even after every stream has closed.
    DropOrphansAndFlip();
    stats_.lastDrawUs = 0.0;
    if (streams_.empty()) return;
    const auto start = std::chrono::steady_clock::now();
    bool drew = false;
    for (const auto& stream : streams_) {
        // The flag is cleared before mpv is asked. A callback arriving during the update sets it
        // again for the next call; clearing it afterwards would lose that frame.
        if (!stream->frameReady.exchange(false, std::memory_order_acquire)) continue;
        // A callback does not promise a frame; mpv also signals other updates, and only this bit
        // means there is something to render.
        if (!(mpv_render_context_update(stream->context) & MPV_RENDER_UPDATE_FRAME)) continue;
        Draw(*stream);
        // Set even when Draw skipped the picture, since mpv was called either way and may have
        // changed GL state.
        drew = true;
    }
    if (!drew) return;
    // mpv leaves its own bindings and some state behind; the renderer expects its defaults.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Time spent on the CPU, including the state reset above; GL may still be executing the
    // commands.
    stats_.lastDrawUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Looks up with find so that asking never creates an entry. Storage made for an older version
// counts as no picture, so stale content is not shown after the texture was reallocated.
unsigned GlVideoBridge::TextureFor(const RenderTexture* texture) const {
    if (!texture) return 0;
    const auto it = targets_.find(texture->id());
    if (it == targets_.end() || it->second.shown < 0 || it->second.version != texture->version()) return 0;
    return it->second.texture[it->second.shown];
}

}  // namespace engine
