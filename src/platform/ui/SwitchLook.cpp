// Knob slide and mark of an on/off switch.
#include "platform/ui/SwitchLook.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"

namespace engine {

void SwitchLook::ShowMark(bool on) {
    if (Text* t = mark.Get()) {
        t->text = on ? onMark : offMark;
        t->color = on ? onMarkColor : offMarkColor;
    }
}

void SwitchLook::Snap() {
    const bool on = ShownOn();
    if (RectTransform* k = knob.Get()) k->anchoredPosition.x = on ? onX : offX;
    ShowMark(on);
}

// The state is read again every frame, so a change made anywhere starts the slide without a
// notification. The mark switches at once, while the knob is still on its way.
void SwitchLook::LateUpdate() {
    const bool on = ShownOn();
    ShowMark(on);
    RectTransform* k = knob.Get();
    if (!k) return;
    const float target = on ? onX : offX;
    const float travel = std::fabs(onX - offX);
    // Unscaled: a paused game's settings still slide.
    const float step = slideSeconds > 0.f ? travel * Time::unscaledDeltaTime / slideSeconds : travel;
    const float x = k->anchoredPosition.x;
    // The clamp stops the knob exactly on its end. With ends 0 and 40, 0.15 s and a 0.03 s frame,
    // each step is 8.
    k->anchoredPosition.x = x < target ? std::min(target, x + step) : std::max(target, x - step);
}

}  // namespace engine
