// Once per frame, turns the live scene into a RenderFrame and hands it to the render backend.
//
// Batching: renderers are grouped by (mesh, shader, material family). A family is a material
// and the copies made of it (MeshRenderer::material()) for as long as they differ from it only
// in _BaseColor, which travels per instance; so a crowd sharing one mesh and material is one
// batch, and recoloured copies still batch with each other. Changing any other property of a
// copy gives it a family, and so a batch, of its own.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/IRenderBackend.h"
#include "platform/render/RenderFrame.h"

namespace engine {

class MeshRenderer;

class RenderWorld {
  public:
    // Null restores the null backend.
    static void SetBackend(std::unique_ptr<IRenderBackend> backend);
    static IRenderBackend& backend();

    // Fills frame from the live scene. Linear in the live renderers; reusing one frame object
    // makes it allocation-free once the scene has stopped growing.
    static void Collect(RenderFrame& frame);
    // Collect into the engine's frame and draw it (frame step 9).
    static void Render();
    static const RenderFrame& lastFrame() { return frame_; }
    static const RenderStats& stats() { return frame_.stats; }

    // The animator integer a posable figure's motion follows (0 rest, 1 run); set by the
    // content. Empty, the default, draws every figure in its rest pose.
    static void SetPoseParameter(std::string name) { poseParameter_ = std::move(name); }
    static const std::string& poseParameter() { return poseParameter_; }

    // Also forgets the pose parameter: each scene sets its own.
    static void Reset();

  private:
    struct Slot {
        uint64_t mesh = 0;
        uint64_t family = 0;
        int shader = 0;
        uint32_t batch = 0;
        uint32_t stamp = 0;  // slot is in use this collection when equal to the current stamp
    };
    struct Assigned {
        const MeshRenderer* renderer;
        uint32_t batch;
    };
    static uint32_t FindOrAddBatch(const MeshRenderer& r);
    static void Grow(size_t batches);

    static inline std::unique_ptr<IRenderBackend> backend_;
    static inline RenderFrame frame_;
    static inline std::vector<Slot> table_;
    static inline std::vector<Assigned> assigned_;
    static inline std::vector<uint32_t> order_;
    static inline std::vector<uint32_t> cursor_;
    static inline std::vector<RenderBatch> scratchBatches_;
    static inline uint32_t stamp_ = 0;
    static inline std::string poseParameter_;
};

}  // namespace engine
