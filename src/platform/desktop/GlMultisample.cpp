// The multisample fallback order.
#include "platform/desktop/GlMultisample.h"

namespace engine {

// Gives the tries largest first: 6 yields {4, 0}, 100 yields {16, 0}, and anything below 2 only
// {0}.
std::vector<int> GlMultisample::SampleCountsToTry(int wanted) {
    if (wanted < 2) return {0};
    int samples = 2;
    while (samples * 2 <= wanted && samples * 2 <= kMaxSamples) samples *= 2;
    return {samples, 0};
}

// Matches case-sensitively, anywhere in the driver's renderer text.
bool GlMultisample::IsSoftwareRenderer(std::string_view renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

}  // namespace engine
