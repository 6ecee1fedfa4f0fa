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

    // Pixels; values below 1 or above kMaxSide are clamped where the storage is made.
    int width = 0;
    int height = 0;

    // Drops the storage: the next producer draw reallocates it at width x height.
    void Release();

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }

    static constexpr int kMaxSide = 4096;

  private:
    uint64_t id_;
    uint64_t version_ = 1;
};

}  // namespace engine
