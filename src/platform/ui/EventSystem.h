// Pointer dispatch for every canvas, once a frame right after input is sampled: hit testing
// (canvases from the highest sorting order down, within one the element drawn last), press,
// drag and release to the element under the pointer, and the keyboard focus of text fields.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/TextInput.h"

namespace engine {

class Canvas;
class Graphic;

struct PointerHit {
    Graphic* graphic = nullptr;     // the topmost raycast target under the point
    Selectable* handler = nullptr;  // the nearest enabled selectable on it or above it, if any
    Canvas* canvas = nullptr;
    explicit operator bool() const { return graphic != nullptr; }
};

class EventSystem {
  public:
    // When false the pointer reaches no UI element (hit testing still answers).
    static inline bool enabled = true;

    // The topmost element at `screenPos` (pixels, bottom-left origin); changes nothing.
    static PointerHit HitTest(glm::vec2 screenPos);
    // Whether the pointer is over a raycast target now.
    static bool IsPointerOverUI();
    // Whether the current press began on a UI element (held presses stay "on UI" as they drag).
    static bool isPressOnUI() { return pressOnUI_; }
    static Selectable* pressTarget() { return pressed_.Get(); }
    static TextInput* focused() { return focused_.Get(); }
    // Moves the keyboard focus; the field losing it ends its edit.
    static void SetFocus(TextInput* field);

    static void Process();  // once a frame, after Input::BeginFrame
    // An element going away drops its press and focus.
    static void Forget(const Selectable* s);
    static void Reset();

  private:
    static void Press(glm::vec2 p);
    static void Drag(glm::vec2 p);
    static void Release(glm::vec2 p);
    static bool IsOver(const Selectable* s, glm::vec2 p);

    static inline Ref<Selectable> pressed_;
    static inline Ref<TextInput> focused_;
    static inline bool pressOnUI_ = false;
    static inline glm::vec2 lastPosition_{0.f};
};

}  // namespace engine
