// How wide a line of text is in the game's font, for layouts that size a box to its text (the
// coin pill). The window's renderer, which owns the font, installs the exact measure; without it
// (headless, or before the first frame is drawn) a bold-font estimate stands in.
#pragma once
#include <functional>
#include <string_view>

namespace engine {

class TextMeasure {
  public:
    using Measure = std::function<float(std::string_view utf8, float size)>;

    // Width of `utf8` on one line at em size `size`, in the units of `size`; 0 for an empty text
    // or a size that is not positive.
    static float Width(std::string_view utf8, float size);
    // An estimate every glyph of the game's bold font stays within (digits are 0.70 em wide).
    static float Estimate(std::string_view utf8, float size);
    // Replaces the measure; an empty one brings the estimate back.
    static void Install(Measure measure);

    static constexpr float kEstimateEm = 0.72f;
};

}  // namespace engine
