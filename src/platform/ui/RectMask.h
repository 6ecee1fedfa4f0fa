// Clips the drawing and the hit testing of everything below it to its own rectangle, for
// scrolling lists and bars that must not spill out of their frame.
#pragma once

#include "platform/core/Component.h"

namespace engine {

class RectMask : public Component {};

}  // namespace engine
