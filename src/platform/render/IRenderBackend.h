// What a renderer implements: the desktop OpenGL backend and the null one. The engine gives it
// one collected frame per tick; it never reaches into the scene itself.
#pragma once

namespace engine {

struct RenderFrame;

class IRenderBackend {
  public:
    virtual ~IRenderBackend() = default;
    virtual const char* name() const = 0;
    // Once per frame (the Render phase). Meshes and materials carry id() and version() so the
    // backend can cache uploads; nothing in the frame may be kept past the call.
    virtual void Draw(const RenderFrame& frame) = 0;
    // False when nothing would look at the frame, so the engine skips collecting it.
    virtual bool wantsFrames() const { return true; }
    // Between tests: forget counters. Real devices may keep their resources.
    virtual void ResetForTests() {}
};

}  // namespace engine
