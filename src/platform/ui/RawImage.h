// A canvas rectangle that shows a render texture (a video) instead of a sprite. Without a
// texture, or before anything was drawn into it, it draws its colour as a plain rectangle.
#pragma once
#include <memory>

#include "platform/render/RenderTexture.h"
#include "platform/ui/Graphic.h"

namespace engine {

class RawImage : public Graphic {
  public:
    std::shared_ptr<RenderTexture> texture;
};

}  // namespace engine
