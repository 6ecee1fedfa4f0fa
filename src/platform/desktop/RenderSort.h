// Back-to-front order for blended geometry: transparent batches by their mean distance,
// and the instances inside each batch, so panels seen through panels blend the right way round.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "platform/render/RenderFrame.h"

namespace engine {

class RenderSort {
  public:
    // Squared distance from the eye to the instance's origin.
    static float DepthOf(const RenderInstance& instance, const glm::vec3& eye);
    // Indices into batches of the transparent ones, farthest first (ties keep frame order);
    // batches whose instances interleave in depth cannot be ordered exactly and sort by mean;
    // opaque batches are left out.
    static void TransparentOrder(std::span<const RenderBatch> batches,
                                 std::span<const RenderInstance> instances, const glm::vec3& eye,
                                 std::vector<uint32_t>& out);
    // Reorders the instances of one batch far to near; stable for equal depths.
    static void SortBackToFront(std::span<RenderInstance> instances, const glm::vec3& eye);
};

}  // namespace engine
