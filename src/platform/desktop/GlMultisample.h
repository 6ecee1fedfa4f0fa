// Which multisample counts the window asks the driver for, best first. A driver without
// multisampled visuals refuses the window, so the last try always asks for none.
#pragma once
#include <string_view>
#include <vector>

namespace engine {

class GlMultisample {
  public:
    static constexpr int kWantedSamples = 4;
    static constexpr int kMaxSamples = 16;

    // `wanted` rounded down to a power of two within [0, kMaxSamples], then 0 when that is
    // not already 0: {4, 0} for 4, {0} for 0 or less.
    static std::vector<int> SampleCountsToTry(int wanted);
    // A rasteriser on the CPU (Mesa's llvmpipe, softpipe, swrast; GL_RENDERER's text), where
    // four samples a pixel cost several times the frame, so the window does without unless asked.
    static bool IsSoftwareRenderer(std::string_view renderer);
};

}  // namespace engine
