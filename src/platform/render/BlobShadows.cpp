// Discs under blob-shadowed instances.
#include "platform/render/BlobShadows.h"

#include <algorithm>

#include "platform/render/Mesh.h"

namespace engine {

void BlobShadows::Gather(const RenderFrame& frame, std::vector<glm::vec4>& out) {
    out.clear();
    for (const RenderBatch& b : frame.batches) {
        // The sum is widened to size_t before the bounds test, and a batch whose range runs past
        // the instances is dropped whole, not drawn in part.
        if (!b.blobShadow || !b.mesh || size_t(b.firstInstance) + b.instanceCount > frame.instances.size())
            continue;
        const Bounds& bounds = b.mesh->bounds();
        const glm::vec4 feet(bounds.center().x, bounds.min.y, bounds.center().z, 1.f);
        const glm::vec3 size = bounds.size();
        for (uint32_t i = b.firstInstance; i < b.firstInstance + b.instanceCount; ++i) {
            const glm::mat4& m = frame.instances[i].model;
            // Lengths of the model's x and z columns are the world scales, so turning the figure
            // leaves its disc alone. A 1 by 0.5 footprint at scale 2 gives wide 2 and radius 1.15.
            const float wide =
                std::max(glm::length(glm::vec3(m[0])) * size.x, glm::length(glm::vec3(m[2])) * size.z);
            const float radius = 0.5f * wide * kFootprintScale;
            // Written as a negation so that a NaN radius is skipped along with zero.
            if (!(radius > 0.f)) continue;
            out.emplace_back(glm::vec3(m * feet), radius);
        }
    }
}

}  // namespace engine
