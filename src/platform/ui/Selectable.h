// Base of the elements that react to the pointer (button, slider, text field, pointer target).
// The event system finds the nearest one above the hit graphic and feeds it the press.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

class Selectable : public Component {
  public:
    bool interactable = true;

    // Its own flag, enabled on an active object, and every panel group above allowing it.
    bool IsInteractable() const;

    // Pointer positions are screen pixels. `over` says whether the pointer is still on this
    // element (the topmost hit resolves to it).
    virtual void OnPointerDown(glm::vec2 position) {}
    virtual void OnDrag(glm::vec2 position, bool over) {}
    virtual void OnPointerUp(glm::vec2 position, bool over) {}
    // The press ended without a release reaching this element (it was disabled, the event
    // system was reset).
    virtual void OnPointerCancel() {}

  protected:
    void OnDisable() override;
};

}  // namespace engine
