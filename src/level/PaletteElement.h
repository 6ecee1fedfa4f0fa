// Marks a scene object as using a colour palette; the palette itself is shared data.
#pragma once
#include <memory>

#include "level/ColorPalette.h"
#include "platform/core/Component.h"

class PaletteElement : public engine::Component {
  public:
    std::shared_ptr<ColorPalette> colorPalette;  // scene setting
};
