// Image fill arithmetic kept safe for the renderer.
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Image::clampedFill() const {
    return std::isnan(fillAmount) ? 0.f : std::clamp(fillAmount, 0.f, 1.f);
}

}  // namespace engine
