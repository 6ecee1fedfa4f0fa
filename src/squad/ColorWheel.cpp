// Spin of the colour wheel and the pick it announces.
#include "squad/ColorWheel.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/tween/Tween.h"

void ColorWheel::Update() {
    // A wheel destroyed mid-turn takes its tween along without completing it; without this the
    // wheel would count as turning for good.
    if (isTurning && !colorWheel) isTurning = false;
    if (engine::Input::GetKeyDown(engine::KeyCode::T)) Turn();
}

void ColorWheel::Turn() {
    if (isTurning) return;
    engine::Transform* wheel = colorWheel.Get();
    if (!wheel) return;  // nothing to turn, and no tween would ever end the turn
    isTurning = true;
    // Every turn starts from 0 so the final angle depends on the sector alone.
    wheel->SetLocalEulerAngles(glm::vec3(0.f));
    const int k = engine::Random::Range(0, kSectors);
    engine::Ref<ColorWheel> self(this);
    engine::Tween::RotateAround(wheel, glm::vec3(0.f, 0.f, 1.f), kBaseTurnDegrees + kSectorDegrees * k,
                                kTurnSeconds)
        .SetEase(engine::Ease::CubicOut)
        .OnComplete([self, k] {
            if (ColorWheel* w = self.Get()) w->FinishedTurning(k);
        });
}

void ColorWheel::FinishedTurning(int colorIndex) {
    engine::Log::Info("Color Index : " + std::to_string(colorIndex));
    const bool known = colorIndex >= 0 && colorIndex < static_cast<int>(colors.size());
    // A wheel set up with fewer colours than sectors picks nothing rather than reading past them.
    if (known && OnColorSelected.HasHandlers())
        OnColorSelected.Invoke(colors[static_cast<size_t>(colorIndex)]);
    isTurning = false;
}
