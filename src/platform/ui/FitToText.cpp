// Width from the measured text, refitted only when the text changes.
#include "platform/ui/FitToText.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextMeasure.h"

namespace engine {

// Adds the extra room to the measured label and clamps the sum, which Refit() writes to
// sizeDelta.x. Refit() also remembers the text and font size it fitted, so LateUpdate() can skip
// measuring while both stay the same.
float FitToText::FittedWidth() const {
    const Text* label = text.Get();
    const float textWidth = label ? TextMeasure::Width(label->text, label->fontSize) : 0.f;
    const float lo = std::isfinite(minWidth) ? std::max(0.f, minWidth) : 0.f;
    // Raising hi to at least lo keeps std::clamp valid: minWidth 200 with maxWidth 100 gives a
    // fixed width of 200.
    const float hi = std::isfinite(maxWidth) ? std::max(lo, maxWidth) : lo;
    const float want = textWidth + (std::isfinite(extraWidth) ? extraWidth : 0.f);
    return std::clamp(want, lo, hi);
}

void FitToText::Refit() {
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    rt->sizeDelta.x = FittedWidth();
    if (const Text* label = text.Get()) {
        fittedText_ = label->text;
        fittedSize_ = label->fontSize;
    }
}

void FitToText::LateUpdate() {
    const Text* label = text.Get();
    if (label && label->text == fittedText_ && label->fontSize == fittedSize_) return;
    Refit();
}

}  // namespace engine
