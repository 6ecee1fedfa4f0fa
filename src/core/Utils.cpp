// Shared helpers. Coin text groups digits in threes at every size, so large balances stay
// readable instead of disappearing.
#include "core/Utils.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelGroup.h"

namespace Quillo {

glm::vec2 Utils::GetScreenCenter() {
    return glm::vec2(static_cast<float>(engine::Screen::width()) * 0.5f,
                     static_cast<float>(engine::Screen::height()) * 0.5f);
}

float Utils::GetScreenRatio() {
    // Both sides become float before dividing, which keeps the fraction: 1080 by 1920 gives
    // 0.5625.
    return static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
}

std::string Utils::FormatAmountString(int amount) {
    // Up to three digits (and every value down to -999) is the plain decimal form.
    if (amount <= 999 && amount >= -999) return std::to_string(amount);
    // 64-bit magnitude: the lowest int has no positive counterpart in 32 bits.
    const int64_t wide = amount;
    const std::string digits = std::to_string(wide < 0 ? -wide : wide);
    std::string out = wide < 0 ? "-" : "";
    // The first group takes the digits left over from threes, or a full three when none are:
    // "1234567" leads with "1", "123456" with "123". A lead of 0 would put a space in front of the
    // number.
    const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out += digits.substr(0, lead);
    for (size_t i = lead; i < digits.size(); i += 3) {
        out += ' ';
        out += digits.substr(i, 3);
    }
    return out;
}

// Opacity and input change together, because a panel that is merely transparent could still catch
// touches meant for what lies behind it.
void Utils::ShowOrHide(engine::PanelGroup* panel, bool show) {
    if (!panel) return;
    panel->alpha = show ? 1.f : 0.f;
    panel->interactable = show;
    panel->blocksRaycasts = show;
}

void Utils::EnableCG(engine::PanelGroup* panel) {
    ShowOrHide(panel, true);
}
void Utils::DisableCG(engine::PanelGroup* panel) {
    ShowOrHide(panel, false);
}

// Only panels in the list are touched, so a `toShow` missing from it is not shown. Null entries
// are skipped by ShowOrHide.
void Utils::HideAllCGs(const std::vector<engine::Ref<engine::PanelGroup>>& panels,
                       engine::PanelGroup* toShow) {
    for (const auto& p : panels) ShowOrHide(p.Get(), toShow && p.Get() == toShow);
}

engine::Transform* Utils::GetClosestTransform(const glm::vec3& from,
                                              const std::vector<engine::Transform*>& list) {
    engine::Transform* best = nullptr;
    float bestDist = std::numeric_limits<float>::infinity();
    for (engine::Transform* t : list) {
        // Null entries are passed over, so a list of nothing but nulls also returns null.
        if (!t) continue;
        const glm::vec3 d = t->position() - from;
        // Squared length is enough to rank distances and saves a square root: an offset of (3, 4,
        // 0) compares as 25, not 5.
        const float dist = glm::dot(d, d);
        if (dist < bestDist) {
            bestDist = dist;
            best = t;
        }
    }
    return best;
}

int Utils::GetClosestPointIndex(const glm::vec3& from, const std::vector<glm::vec3>& points) {
    int best = -1;
    float bestDist = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::vec3 d = points[i] - from;
        const float dist = glm::dot(d, d);
        // The strict comparison is what leaves a tie with the earlier index.
        if (dist < bestDist) {
            bestDist = dist;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Nulls are dropped, so the result can be shorter than the input and its indices need not match.
std::vector<engine::Transform*> Utils::CollidersToTransforms(
    const std::vector<engine::Collider*>& colliders) {
    std::vector<engine::Transform*> out;
    out.reserve(colliders.size());
    for (engine::Collider* c : colliders)
        if (c) out.push_back(c->transform());
    return out;
}

engine::Routine Utils::FadeToggleIcon(engine::Ref<engine::Image> image, glm::vec4 offColor, glm::vec4 onColor,
                                      const bool* isOn, float seconds) {
    float t = 0.f;
    // With 0.25 seconds and steps of 0.1, t runs 0, 0.1, 0.2, 0.3; the last is below 0.35, so it
    // still runs and k clamps to 1.
    while (t < seconds + engine::Time::deltaTime) {
        // A duration of zero or less goes straight to the end colour and avoids the division.
        const float k = seconds > 0.f ? std::clamp(t / seconds, 0.f, 1.f) : 1.f;
        // A null flag counts as off.
        const bool on = isOn && *isOn;
        const glm::vec4 from = on ? offColor : onColor;
        const glm::vec4 to = on ? onColor : offColor;
        // The icon is looked up again after each wait, since it may be destroyed in the meantime;
        // the routine then runs out without drawing.
        if (engine::Image* icon = image.Get()) icon->color = from + (to - from) * k;
        t += engine::Time::deltaTime;
        co_await engine::Wait::NextFrame();
    }
}

}  // namespace Quillo
