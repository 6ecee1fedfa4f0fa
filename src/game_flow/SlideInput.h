// Finger-slide steering input: measures the pointer's travel from the press point, scaled per
// screen width and height, and reports it every frame while the pointer is held.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace Quillo {

class SlideInput : public engine::Component {
  public:
    // Scene setting: output for a slide across the full screen width (x) / height (y).
    glm::vec2 slideCoefficient{1.f, 1.f};

    glm::vec3 slidePressedPos{0.f};
    glm::vec3 slideReleasedPos{0.f};
    float moveMagnitudeX = 0.f;
    float moveMagnitudeY = 0.f;
    bool pressed = false;

    // Scene-connected handler lists.
    engine::Event<> onMouseDown;
    engine::Event<glm::vec2> onMouseDrag;
    engine::Event<> onMouseUp;

    void Update() override;

    // Pointer position minus the integer half screen size.
    static glm::vec3 CenteredPointer();

  private:
    void Release();
};

}  // namespace Quillo
