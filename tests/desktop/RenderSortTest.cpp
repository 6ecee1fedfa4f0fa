// Back-to-front ordering of blended geometry.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/desktop/RenderSort.h"

namespace {

using engine::RenderBatch;
using engine::RenderInstance;
using engine::RenderSort;

// Builds instances at chosen depths along Z and checks both levels of sorting: TransparentOrder
// lists indices of blended batches and SortBackToFront reorders instances in place. The tag, kept
// in the red channel, identifies an instance after sorting.
RenderInstance At(float z, float tag = 0.f) {
    RenderInstance i;
    i.model = glm::translate(glm::mat4(1.f), {0.f, 0.f, z});
    i.color = {tag, 0.f, 0.f, 1.f};
    return i;
}

RenderBatch Batch(uint32_t first, uint32_t count, bool transparent) {
    RenderBatch b;
    b.firstInstance = first;
    b.instanceCount = count;
    b.transparent = transparent;
    return b;
}

TEST(RenderSort, TransparentBatchesFarthestFirstOpaqueLeftOut) {
    // Batch 1 lies mostly nearer the origin than batch 2 despite one far instance; batch 0 is opaque.
    std::vector<RenderInstance> inst = {At(50.f), At(5.f), At(80.f), At(20.f), At(30.f)};
    // Batch 1 covers depths 5 and 80, batch 2 covers 20 and 30: averages of 42.5 and 25.
    std::vector<RenderBatch> batches = {Batch(0, 1, false), Batch(1, 2, true), Batch(3, 2, true)};
    std::vector<uint32_t> order;
    RenderSort::TransparentOrder(batches, inst, glm::vec3(0.f), order);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2}));
    // Seen from the other side the order flips.
    RenderSort::TransparentOrder(batches, inst, glm::vec3(0.f, 0.f, 100.f), order);
    // Average distances are now 57.5 and 75. Going by the farthest instance alone, 95 against 80,
    // would wrongly keep batch 1 first.
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 1}));
}

TEST(RenderSort, EqualDepthsKeepFrameOrderAndBadRangesAreClamped) {
    std::vector<RenderInstance> inst = {At(10.f), At(10.f)};
    // The last range asks for 50 instances but only index 1 exists. Clamped, it ties at depth 10.
    std::vector<RenderBatch> batches = {Batch(0, 1, true), Batch(1, 1, true), Batch(1, 50, true)};
    std::vector<uint32_t> order;
    RenderSort::TransparentOrder(batches, inst, glm::vec3(0.f), order);
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(RenderSort, InstancesFarToNearStable) {
    // Distance counts, not signed z, so -12 comes first. The two at 9 keep their order, 2 before
    // 4.
    std::vector<RenderInstance> inst = {At(1.f, 1), At(9.f, 2), At(4.f, 3), At(9.f, 4), At(-12.f, 5)};
    RenderSort::SortBackToFront(inst, glm::vec3(0.f));
    std::vector<float> tags;
    for (const auto& i : inst) tags.push_back(i.color.x);
    EXPECT_EQ(tags, (std::vector<float>{5, 2, 4, 3, 1}));
}

}  // namespace
