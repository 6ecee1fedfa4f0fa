// A sprite drawn into its rectangle: a name the renderer resolves to a procedural sprite
// ("rounded", "circle", "coin", ...; empty for a plain rectangle), optionally partly filled.
#pragma once
#include <string>

#include "platform/ui/Graphic.h"

namespace engine {

enum class FillMethod {
    None,        // whole sprite
    Horizontal,  // from the left edge, fillAmount of the width
    Radial360,   // a pie from twelve o'clock, clockwise unless fillClockwise is false
};

class Image : public Graphic {
  public:
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.f;  // 0..1
    bool fillClockwise = true;
    bool preserveAspect = false;  // fit the sprite's own aspect inside the rectangle

    // fillAmount clamped into 0..1; NaN draws nothing.
    float clampedFill() const;
};

}  // namespace engine
