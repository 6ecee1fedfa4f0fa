// The installed text measure, or the estimate.
#include "platform/ui/TextMeasure.h"

#include <cmath>
#include <utility>

#include "platform/ui/Utf8.h"

namespace engine {
namespace {

TextMeasure::Measure& Installed() {
    static TextMeasure::Measure measure;
    return measure;
}

}  // namespace

float TextMeasure::Estimate(std::string_view utf8, float size) {
    if (!(size > 0.f) || utf8.empty()) return 0.f;
    return static_cast<float>(Utf8::Count(utf8)) * kEstimateEm * size;
}

float TextMeasure::Width(std::string_view utf8, float size) {
    if (!(size > 0.f) || utf8.empty()) return 0.f;
    const Measure& measure = Installed();
    const float w = measure ? measure(utf8, size) : Estimate(utf8, size);
    // A broken measure must not hand a layout NaN or a negative width.
    return std::isfinite(w) && w > 0.f ? w : Estimate(utf8, size);
}

void TextMeasure::Install(Measure measure) {
    Installed() = std::move(measure);
}

}  // namespace engine
