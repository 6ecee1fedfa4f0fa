// What shows the players' pictures: the window's renderer implements it, so the engine's player
// stays free of GL and the renderer free of playback. Without one (headless) streams play with
// no picture or sound output. Called on the main thread only.
#pragma once
#include "platform/video/VideoSurface.h"

namespace engine {

class IVideoOutput {
  public:
    virtual ~IVideoOutput() = default;
    // A stream is about to load its file: make what drawing its picture takes. False: it plays
    // on without a picture.
    virtual bool Attach(VideoSurface& surface) = 0;
    // The stream closes: whatever Attach made goes now, before its media engine is destroyed.
    virtual void Detach(VideoSurface& surface) = 0;
};

}  // namespace engine
