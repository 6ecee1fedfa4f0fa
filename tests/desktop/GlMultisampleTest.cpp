// The window's multisample fallback order and its software-rasteriser check.
#include <gtest/gtest.h>

#include "platform/desktop/GlMultisample.h"

namespace {

using engine::GlMultisample;

// Checks two pure functions without opening a window: the list of sample counts to attempt, which
// ends in 0 for no multisampling, and the test of a renderer's name for CPU drawing.
TEST(GlMultisampleTest, TriesTheWantedCountThenNone) {
    // Odd requests round down to a power of two (6 gives 4), large ones stop at 16, and 1 or less
    // leaves only 0.
    struct Case {
        int wanted;
        std::vector<int> tries;
    } cases[] = {
        {4, {4, 0}}, {8, {8, 0}}, {2, {2, 0}},   {6, {4, 0}},        {1, {0}},
        {0, {0}},    {-3, {0}},   {64, {16, 0}}, {1 << 30, {16, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(GlMultisample::SampleCountsToTry(c.wanted), c.tries) << c.wanted;
    EXPECT_EQ(GlMultisample::SampleCountsToTry(GlMultisample::kWantedSamples).back(), 0);
}

TEST(GlMultisampleTest, RecognisesCpuRasterisers) {
    EXPECT_TRUE(GlMultisample::IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(GlMultisample::IsSoftwareRenderer("softpipe"));
    EXPECT_TRUE(GlMultisample::IsSoftwareRenderer("Mesa DRI swrast"));
    // Hardware drivers can name LLVM or Mesa too, so neither word alone may count as software.
    EXPECT_FALSE(GlMultisample::IsSoftwareRenderer("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
    EXPECT_FALSE(GlMultisample::IsSoftwareRenderer("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(GlMultisample::IsSoftwareRenderer(""));
}

}  // namespace
