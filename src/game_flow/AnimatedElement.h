// Press feedback for a button: it shrinks a little while pressed and springs back on release.
// It watches the UI's press target rather than taking presses itself, so the button on the
// same element still gets its click.
#pragma once
#include "platform/core/Component.h"
#include "platform/tween/Tween.h"

namespace Quillo {

class AnimatedElement : public engine::Component {
  public:
    // Scene settings.
    engine::Ease tweenType = engine::Ease::BackOut;
    float duration = 0.15f;

    static constexpr float kPressedScale = 0.9f;

    void Update() override;
    void OnDisable() override;

    void OnPointerDown();
    void OnPointerUp();

  private:
    void TweenTo(float scale);
    bool pressed_ = false;
};

}  // namespace Quillo
