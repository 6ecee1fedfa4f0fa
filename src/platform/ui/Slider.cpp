// Slider value arithmetic and pointer mapping.
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace engine {

// Keeps one value within its range and mirrors it in the anchors of the fill and the handle.
// Writes from code, a press or a drag all go through Set, which constrains, stores, moves the
// visuals and only then notifies, so a handler finds both up to date. Awake sends the starting
// value down the same path without notifying.
float Slider::Constrain(float v) const {
    // A reversed range is read as its ordered form rather than clamping into nothing.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (!wholeNumbers) return v;
    const float first = std::ceil(lo), last = std::floor(hi);
    if (first > last) return lo;  // no whole number in range
    // Rounding alone can leave the range: with 0..2.5 a value of 2.5 rounds to 3, and the clamp
    // brings it back to 2.
    return std::clamp(std::round(v), first, last);
}

float Slider::ValueAt(float t) const {
    if (std::isnan(t)) t = 0.f;
    t = std::clamp(t, 0.f, 1.f);
    return minValue + (maxValue - minValue) * t;
}

float Slider::normalizedValue() const {
    const float range = maxValue - minValue;
    if (range == 0.f || !std::isfinite(range)) return 0.f;
    // A reversed range works too, as both signs cancel: from 10 to 0, a value of 7.5 gives -2.5 /
    // -10 = 0.25.
    return std::clamp((value_ - minValue) / range, 0.f, 1.f);
}

bool Slider::Set(float v, bool notify) {
    if (std::isnan(v)) return false;
    const float next = Constrain(v);
    const bool changed = next != value_;
    value_ = next;
    // Runs even when the value is unchanged, because the limits may have moved since and shift the
    // fill.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
    return changed;
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Awake() {
    Set(value_, false);
}

void Slider::OnPointerDown(glm::vec2 position) {
    SetFromPointer(position);
}
void Slider::OnDrag(glm::vec2 position, bool) {
    SetFromPointer(position);
}

void Slider::SetFromPointer(glm::vec2 position) {
    const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    const Rect r = rt->screenRect();
    if (r.size.x <= 0.f) return;  // collapsed (scaled to nothing): no position means anything
    SetValue(ValueAt((position.x - r.min.x) / r.size.x));
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin.x = 0.f;
        fill->anchorMax.x = t;
    }
    if (RectTransform* handle = handleRect.Get()) {
        handle->anchorMin.x = t;
        handle->anchorMax.x = t;
    }
}

}  // namespace engine
