// Base of everything a canvas draws. Its colour is the designer's; a button's state tint is kept
// apart so that code animating `color` and the button's pressed look do not overwrite each other.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

class Graphic : public Component {
  public:
    glm::vec4 color{1.f, 1.f, 1.f, 1.f};  // RGBA 0..1
    bool raycastTarget = true;            // takes (and so blocks) the pointer when hit

    // Set by a button whose target this is; multiplies `color` when drawn.
    const glm::vec4& tint() const { return tint_; }
    void SetTint(const glm::vec4& t) { tint_ = t; }
    glm::vec4 tintedColor() const { return color * tint_; }

  private:
    glm::vec4 tint_{1.f, 1.f, 1.f, 1.f};
};

}  // namespace engine
