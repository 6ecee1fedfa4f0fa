// Text field editing: typed characters through the limit and the filter, code point by code point.
#include "platform/ui/TextInput.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

namespace engine {

void TextInput::Awake() {
    UpdateLabel();
}

int TextInput::characterCount() const {
    return Utf8::Count(text_);
}

bool TextInput::Assign(const std::string& text, bool notify) {
    std::string next = Utf8::Sanitize(text);
    if (characterLimit > 0) next = Utf8::Truncate(next, characterLimit);
    const bool changed = next != text_;
    text_ = std::move(next);
    UpdateLabel();
    if (changed && notify) onValueChanged.Invoke(text_);
    return changed;
}

void TextInput::SetText(const std::string& text) {
    Assign(text, true);
}
void TextInput::SetTextWithoutNotify(const std::string& text) {
    Assign(text, false);
}

void TextInput::ActivateInputField() {
    if (IsInteractable()) EventSystem::SetFocus(this);
}

void TextInput::DeactivateInputField() {
    if (focused_) EventSystem::SetFocus(nullptr);
}

void TextInput::OnPointerUp(glm::vec2, bool over) {
    if (over) ActivateInputField();
}

void TextInput::SetFocusedFlag(bool on) {
    focused_ = on;
    if (!on && !composition_.empty()) {
        composition_.clear();
        UpdateLabel();
    }
}

void TextInput::OnDisable() {
    // Dropped quietly: handlers of onEndEdit may reach objects that are going away with this one.
    SetFocusedFlag(false);
    Selectable::OnDisable();
}

void TextInput::ProcessKeyboard() {
    std::string next = text_;
    int count = Utf8::Count(next);
    // Typing first, then Backspace: a frame holds no order between the two.
    for (char32_t cp : Utf8::Decode(Input::inputString())) {
        if (cp < 0x20 || cp == 0x7F) continue;  // control characters come as keys, not text
        if (characterLimit > 0 && count >= characterLimit) break;
        if (onValidateInput) {
            cp = onValidateInput(next, count, cp);
            if (cp == 0) continue;
        }
        if (!Utf8::Append(next, cp)) continue;  // the filter returned no valid character
        ++count;
    }
    if (Input::GetKeyDown(KeyCode::Backspace)) Utf8::PopBack(next);

    const bool compositionChanged = Input::compositionString() != composition_;
    if (compositionChanged) composition_ = Input::compositionString();

    Ref<TextInput> self(this);  // a change handler may take the field away
    if (next != text_) {
        text_ = std::move(next);
        UpdateLabel();
        onValueChanged.Invoke(text_);
    } else if (compositionChanged) {
        UpdateLabel();
    }
    if (self && Input::GetKeyDown(KeyCode::Return)) DeactivateInputField();
}

void TextInput::UpdateLabel() {
    if (Text* t = textComponent.Get()) t->text = text_ + Utf8::Sanitize(composition_);
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty() && composition_.empty());
}

}  // namespace engine
