// Building the bonus stairs and the multiplier of each stair.
#include "bonus/EndStairsBonus.h"

#include <fmt/format.h>

#include <cmath>

#include "bonus/BonusStair.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/render/Camera.h"

void EndStairsBonus::Start() {
    SpawnStairs();
    revealed_ = !(revealDistance > 0.f) || CameraIsNear();
    if (!revealed_) ShowStairs(false);
}

void EndStairsBonus::LateUpdate() {
    // Once shown, the flight stays: the bonus camera may pull back past the reveal distance.
    if (revealed_ || !CameraIsNear()) return;
    revealed_ = true;
    ShowStairs(true);
}

bool EndStairsBonus::CameraIsNear() const {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    // A view down onto the whole road (the level preview's) shows the flight with the rest.
    if (camera->transform()->forward().z < kRoadViewMinForwardZ) return true;
    return transform()->position().z - camera->transform()->position().z <= revealDistance;
}

void EndStairsBonus::ShowStairs(bool shown) {
    for (engine::Transform* child : transform()->children())
        if (BonusStair* s = child->gameObject()->GetComponent<BonusStair>()) s->SetShown(shown);
}

glm::vec3 EndStairsBonus::StairOffset(int index) const {
    const glm::vec3 forward(0.f, 0.f, 1.f);
    const glm::vec3 up(0.f, 1.f, 0.f);
    const float i = static_cast<float>(index);
    return (forward * kStairSpacing + up * stairHeight) * i + up * stairHeight * 0.5f;
}

void EndStairsBonus::SpawnStairs() {
    if (stairCount <= 0 || !stairPrefab) return;
    // Taken once: the stairs are placed from where the object stood when the flight was built.
    const glm::vec3 origin = transform()->position();
    const glm::quat identity(1.f, 0.f, 0.f, 0.f);
    for (int i = 0; i < stairCount; ++i) {
        engine::GameObject* stair =
            engine::Instantiate(stairPrefab, origin + StairOffset(i), identity, transform());
        if (!stair) continue;
        BonusStair* s = stair->GetComponent<BonusStair>();
        if (!s) continue;
        s->Configure(StairColor(i, stairCount), BonusLabel(LabelValue(i)));
        // The first tread is level with the road: no riser under it to carry the label.
        if (i == 0) s->StandLabelOnTread();
    }
}

float EndStairsBonus::GetBonus(int lineIndex) const {
    return bonusStep * static_cast<float>(lineIndex) + 1.f;
}

float EndStairsBonus::LabelValue(int index) const {
    const std::string step = FloatText(bonusStep);
    // A step in exponent form (tiny or huge) has no plain decimals to keep.
    if (step.find_first_of("eEn") != std::string::npos) return GetBonus(index);
    const size_t point = step.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(step.size() - point - 1);
    const double scale = std::pow(10.0, decimals);
    const double exact = static_cast<double>(bonusStep) * static_cast<double>(index) + 1.0;
    return static_cast<float>(std::round(exact * scale) / scale);
}

glm::vec4 EndStairsBonus::StairColor(int index, int count) {
    const float hue = count > 0 ? static_cast<float>(index) / static_cast<float>(count) : 0.f;
    return HsvToRgb(hue, 0.8f, 0.8f);
}

std::string EndStairsBonus::BonusLabel(float multiplier) {
    return "x" + FloatText(multiplier);
}

std::string EndStairsBonus::FloatText(float value) {
    // fmt's general format ignores the locale, so a comma locale cannot change the labels.
    return fmt::format("{:.7g}", value);
}

glm::vec4 EndStairsBonus::HsvToRgb(float hue, float saturation, float value) {
    const float h = (hue - std::floor(hue)) * 6.f;  // the circle wraps
    const int sector = static_cast<int>(h) % 6;
    const float f = h - std::floor(h);
    const float p = value * (1.f - saturation);
    const float q = value * (1.f - saturation * f);
    const float t = value * (1.f - saturation * (1.f - f));
    switch (sector) {
        case 0:
            return {value, t, p, 1.f};
        case 1:
            return {q, value, p, 1.f};
        case 2:
            return {p, value, t, 1.f};
        case 3:
            return {p, q, value, 1.f};
        case 4:
            return {t, p, value, 1.f};
        default:
            return {value, p, q, 1.f};
    }
}
