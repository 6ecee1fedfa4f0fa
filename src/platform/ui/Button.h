// A button: a click is a press and a release over the same button; a drag that leaves it
// cancels the click, even if the finger comes back. Its target graphic is tinted by state.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"

namespace engine {

class Graphic;

class Button : public Selectable {
  public:
    Event<> onClick;
    Ref<Graphic> targetGraphic;  // defaults to the graphic on the button's own object
    glm::vec4 normalColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Held down with the pointer still on it, so that a release now would click.
    bool isPressed() const { return pressed_; }

    // What the bot and tests use to press a button without a pointer.
    void Click();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnPointerDown(glm::vec2 position) override;
    void OnDrag(glm::vec2 position, bool over) override;
    void OnPointerUp(glm::vec2 position, bool over) override;
    void OnPointerCancel() override;

  protected:
    void OnDisable() override;

  private:
    void ApplyTint();
    bool pressed_ = false;
};

}  // namespace engine
