// A one-line text field. A click focuses it; while focused it takes the characters typed each
// frame (a paste arrives as typing, through the same filter and limit), Backspace deletes the
// last character and Return ends the edit. The caret stays at the end; an input method's text
// still being composed shows after it without being part of the text. Lengths are counted in
// code points, so an accented letter or an emoji counts once.
#pragma once
#include <functional>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"

namespace engine {

class Graphic;
class Text;

class TextInput : public Selectable {
  public:
    int characterLimit = 0;  // 0: no limit
    // Called per typed character with the current text and the insertion index (in code
    // points); returns the character to insert, possibly changed, or 0 to reject it.
    std::function<char32_t(const std::string& text, int charIndex, char32_t addedChar)> onValidateInput;
    Event<const std::string&> onValueChanged;  // at most once a frame, after that frame's typing
    Event<const std::string&> onEndEdit;       // Return, a press elsewhere, or DeactivateInputField
    Ref<Text> textComponent;                   // shows the text
    Ref<Graphic> placeholder;                  // shown only while the text is empty

    const std::string& text() const { return text_; }
    // Malformed UTF-8 is dropped and the limit applied; notifies when the text changed.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    int characterCount() const;

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void Awake() override;
    void OnPointerUp(glm::vec2 position, bool over) override;

    // Called by the event system once a frame while focused.
    void ProcessKeyboard();

  protected:
    void OnDisable() override;

  private:
    friend class EventSystem;
    void SetFocusedFlag(bool on);
    bool Assign(const std::string& text, bool notify);
    void UpdateLabel();
    std::string text_;
    std::string composition_;  // shown while focused only
    bool focused_ = false;
};

}  // namespace engine
