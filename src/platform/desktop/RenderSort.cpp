// Depth ordering of transparent draws.
#include "platform/desktop/RenderSort.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Turns distances from the eye into a drawing order for blended geometry. SortBackToFront compares
// the squared distances directly, while TransparentOrder takes roots first because it averages
// them.
float RenderSort::DepthOf(const RenderInstance& instance, const glm::vec3& eye) {
    const glm::vec3 d = glm::vec3(instance.model[3]) - eye;
    return glm::dot(d, d);
}

void RenderSort::TransparentOrder(std::span<const RenderBatch> batches,
                                  std::span<const RenderInstance> instances, const glm::vec3& eye,
                                  std::vector<uint32_t>& out) {
    out.clear();
    std::vector<std::pair<float, uint32_t>> keyed;
    for (uint32_t i = 0; i < batches.size(); ++i) {
        const RenderBatch& b = batches[i];
        if (!b.transparent) continue;
        // The mean distance: a batch spread along the road sorts by where most of it is.
        double sum = 0.0;
        // Cuts off a batch that reaches past the instances; the sum is done in size_t so it cannot
        // wrap at 32 bits.
        const size_t end = std::min<size_t>(instances.size(), size_t(b.firstInstance) + b.instanceCount);
        // Averaging squares could swap batches: distances 1 and 9 average 5, nearer than 6 and 6,
        // but their squares average 41 against 36.
        for (size_t k = b.firstInstance; k < end; ++k) sum += std::sqrt(DepthOf(instances[k], eye));
        const size_t n = end > b.firstInstance ? end - b.firstInstance : 0;
        // A batch with no instances gets distance 0 and so sorts last.
        keyed.emplace_back(n ? float(sum / double(n)) : 0.f, i);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& k : keyed) out.push_back(k.second);
}

void RenderSort::SortBackToFront(std::span<RenderInstance> instances, const glm::vec3& eye) {
    // Moves the instances themselves, so pass only one batch's range or batches would mix.
    std::stable_sort(
        instances.begin(), instances.end(),
        [&](const RenderInstance& a, const RenderInstance& b) { return DepthOf(a, eye) > DepthOf(b, eye); });
}

}  // namespace engine
