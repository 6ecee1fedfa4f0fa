// Lays a screen that fits above the bottom inset as designed out over the whole canvas: it is
// not lifted with the rest (its lowest element clears the strip already, and lifting it would
// push its bottom buttons into the content above them).
#pragma once

#include "platform/core/Component.h"

namespace engine {

class IgnoresBottomInset : public Component {};

}  // namespace engine
