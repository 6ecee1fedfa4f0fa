// Render texture identity: ids are never reused, so a backend's cache cannot mistake a new
// texture for a dead one at the same address.
#include "platform/render/RenderTexture.h"

#include <atomic>

namespace engine {
namespace {

uint64_t RenderTextureNextId() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

RenderTexture::RenderTexture() : id_(RenderTextureNextId()) {}

RenderTexture::RenderTexture(int width, int height)
    : width(width), height(height), id_(RenderTextureNextId()) {}

int RenderTexture::StorageSide(int side, int contentSide) {
    if (side == 0) {
        if (contentSide <= 0) return 0;
        side = contentSide;
    }
    return side < 1 ? 1 : side > kMaxSide ? kMaxSide : side;
}

void RenderTexture::Release() {
    ++version_;
}

}  // namespace engine
