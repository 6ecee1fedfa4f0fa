// The blob shadows of a frame: one disc per instance of every blob-shadowed batch, on the
// plane of the instance's feet (the bottom of its mesh), as wide as its footprint.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/RenderFrame.h"

namespace engine {

class BlobShadows {
  public:
    // Disc radius over half the footprint's larger side: a little wider than the figure.
    static constexpr float kFootprintScale = 1.15f;

    // Appends x, y, z of the disc's centre and its radius to out (cleared first), in batch order.
    static void Gather(const RenderFrame& frame, std::vector<glm::vec4>& out);
};

}  // namespace engine
