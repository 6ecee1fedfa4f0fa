// A plain pointer receiver for UI areas that are not buttons (a touch pad, a drag area):
// press, drag and release in screen pixels, as long as the press began on it.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

namespace engine {

class PointerTarget : public Selectable {
  public:
    Event<glm::vec2> onPointerDown;
    Event<glm::vec2> onDrag;       // each frame the pointer moved while held
    Event<glm::vec2> onPointerUp;  // wherever the release happens

    void OnPointerDown(glm::vec2 position) override { onPointerDown.Invoke(position); }
    void OnDrag(glm::vec2 position, bool over) override { onDrag.Invoke(position); }
    void OnPointerUp(glm::vec2 position, bool over) override { onPointerUp.Invoke(position); }
};

}  // namespace engine
