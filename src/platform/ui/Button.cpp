// Button press tracking and state tint.
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

namespace engine {

void Button::Awake() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

// Again at start: outside a scene build the button may have been added before its image.
void Button::Start() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Button::Update() {
    ApplyTint();
}

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerDown(glm::vec2) {
    pressed_ = true;
    ApplyTint();
}

void Button::OnDrag(glm::vec2, bool over) {
    if (!over && pressed_) {
        pressed_ = false;
        ApplyTint();
    }
}

void Button::OnPointerUp(glm::vec2, bool over) {
    const bool click = pressed_ && over;
    pressed_ = false;
    ApplyTint();
    // Checked at release too: a panel may have gone non-interactable while the finger was down.
    if (click && IsInteractable()) onClick.Invoke();
}

void Button::OnPointerCancel() {
    pressed_ = false;
    ApplyTint();
}

void Button::OnDisable() {
    pressed_ = false;
    if (Graphic* g = targetGraphic.Get()) g->SetTint(glm::vec4(1.f));
    Selectable::OnDisable();
}

void Button::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    if (!IsInteractable())
        g->SetTint(disabledColor);
    else
        g->SetTint(pressed_ ? pressedColor : normalColor);
}

}  // namespace engine
