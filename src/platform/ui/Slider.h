// A horizontal slider (also the game's progress bar): dragging sets the value from the
// pointer's x within the slider's rectangle. The fill and handle follow the value through their
// anchors, so the renderer needs nothing slider-specific.
#pragma once

#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/ui/Selectable.h"

namespace engine {

class RectTransform;

class Slider : public Selectable {
  public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    Ref<RectTransform> fillRect;    // its anchorMax.x follows the value
    Ref<RectTransform> handleRect;  // its anchors' x sit at the value

    float value() const { return value_; }
    // Clamped into [minValue, maxValue] (rounded with wholeNumbers); notifies when it changed.
    // NaN is ignored.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(ValueAt(t)); }

    void Awake() override;
    void OnPointerDown(glm::vec2 position) override;
    void OnDrag(glm::vec2 position, bool over) override;

  private:
    float ValueAt(float t) const;
    float Constrain(float v) const;
    bool Set(float v, bool notify);
    void SetFromPointer(glm::vec2 position);
    void UpdateVisuals();
    float value_ = 0.f;
};

}  // namespace engine
