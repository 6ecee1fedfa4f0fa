// The headless renderer: draws nothing, counts what it would have drawn. A discarding one
// (the headless game) does not even have the frame collected: nobody reads it there.
#pragma once
#include <cstdint>

#include "platform/render/IRenderBackend.h"
#include "platform/render/RenderFrame.h"

namespace engine {

class NullRenderBackend final : public IRenderBackend {
  public:
    enum class Mode { Count, Discard };
    explicit NullRenderBackend(Mode mode = Mode::Count) : mode_(mode) {}

    const char* name() const override { return "null"; }
    void Draw(const RenderFrame& frame) override;
    bool wantsFrames() const override { return mode_ == Mode::Count; }
    void ResetForTests() override;

    int frames() const { return frames_; }
    int64_t totalBatches() const { return totalBatches_; }  // draw calls it would have issued
    const RenderStats& lastStats() const { return last_; }

  private:
    Mode mode_;
    int frames_ = 0;
    int64_t totalBatches_ = 0;
    RenderStats last_;
};

}  // namespace engine
