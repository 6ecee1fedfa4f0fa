// One open stream as the picture's side sees it: its media engine and where its picture goes.
// It lives from the video output's Attach to its Detach; the player keeps the fields current.
#pragma once
#include <memory>

struct mpv_handle;

namespace engine {

class RenderTexture;

struct VideoSurface {
    mpv_handle* handle = nullptr;
    std::shared_ptr<RenderTexture> target;  // the player's targetTexture, as of the last poll
    int videoWidth = 0;                     // as last reported; 0 until known
    int videoHeight = 0;
    void* outputData = nullptr;  // the output's own state for this stream
};

}  // namespace engine
