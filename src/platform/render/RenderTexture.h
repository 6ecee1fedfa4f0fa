// An off-screen colour target that a producer (the video player) draws into and the UI shows
// (RawImage). Shared by both through std::shared_ptr; the backend keeps the GPU storage, keyed
// by id(), and reallocates it when version() changes.
#pragma once
#include <cstdint>

namespace engine {

class RenderTexture {
  public:
    RenderTexture();
    RenderTexture(int width, int height);

    // Pixels; values below 1 or above kMaxSide are clamped where the storage is made. A side
    // left at 0 takes the producer's own size (a video's), so an unsized texture is not 1x1.
    int width = 0;
    int height = 0;

    // Drops the storage: the next producer draw reallocates it at width x height.
    void Release();

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

    // The storage size for a producer whose own picture is contentWidth x contentHeight
    // (0 when unknown: then 0 x 0, nothing to draw yet).
    static int StorageSide(int side, int contentSide);

    static constexpr int kMaxSide = 4096;

  private:
    uint64_t id_;
    uint64_t version_ = 1;
};

}  // namespace engine
