// Counting frames and draws without a device.
#include "platform/render/NullRenderBackend.h"

namespace engine {

void NullRenderBackend::Draw(const RenderFrame& frame) {
    ++frames_;
    totalBatches_ += frame.stats.batches;
    last_ = frame.stats;
}

void NullRenderBackend::ResetForTests() {
    frames_ = 0;
    totalBatches_ = 0;
    last_ = RenderStats{};
}

}  // namespace engine
