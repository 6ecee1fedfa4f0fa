// Slide steering from the primary pointer. The output is measured from the press point, so a
// slide's value does not drift with frame rate, and is divided by the screen size, so it does
// not depend on resolution.
#include "game_flow/SlideInput.h"

#include "platform/input/Input.h"

namespace Quillo {

glm::vec3 SlideInput::CenteredPointer() {
    const glm::vec2 p = engine::Input::mousePosition();
    const int halfW = engine::Screen::width() / 2;
    const int halfH = engine::Screen::height() / 2;
    return glm::vec3(p.x - static_cast<float>(halfW), p.y - static_cast<float>(halfH), 0.f);
}

void SlideInput::Update() {
    if (engine::Input::GetMouseButtonDown(0) && !pressed) {
        pressed = true;
        slidePressedPos = slideReleasedPos = CenteredPointer();
        onMouseDown.Invoke();
        // Pressed and released within one frame: finish the slide now, or it would stay
        // pressed and the next press would be measured from this one.
        if (engine::Input::GetMouseButtonUp(0) && !engine::Input::GetMouseButton(0)) Release();
    } else if (engine::Input::GetMouseButton(0) && pressed) {
        slideReleasedPos = CenteredPointer();
        moveMagnitudeX = (slideReleasedPos.x - slidePressedPos.x) * slideCoefficient.x /
                         static_cast<float>(engine::Screen::width());
        moveMagnitudeY = (slideReleasedPos.y - slidePressedPos.y) * slideCoefficient.y /
                         static_cast<float>(engine::Screen::height());
        onMouseDrag.Invoke(glm::vec2(moveMagnitudeX, moveMagnitudeY));
    } else if (engine::Input::GetMouseButtonUp(0) && pressed) {
        Release();
    }
}

void SlideInput::Release() {
    pressed = false;
    moveMagnitudeX = moveMagnitudeY = 0.f;
    onMouseUp.Invoke();
}

}  // namespace Quillo
