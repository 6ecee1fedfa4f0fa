// The colour wheel on the menu: six sectors drawn as stacked pie fills, turned by key T under a
// fixed pointer, and wired (through the colour event) to the squad's shared material.
#include <array>
#include <glm/glm.hpp>
#include <string>

#include "game_flow/UIManager.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelGroup.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"
#include "squad/ColorWheel.h"

namespace tumbleguard {
namespace {

struct ColorWheelLook {
    float size = 150.f;
    float hub = 0.34f;            // of the wheel's size
    float pointer = 0.3f;         // of the wheel's size
    float pointerOverlap = 0.4f;  // of the pointer's size, over the rim
    glm::vec4 pointerColor{1.f, 1.f, 1.f, 1.f};
    // Sector 0 is the squad's own colour; no red, which is the enemies' colour.
    std::array<glm::vec4, ColorWheel::kSectors> colors{RunnerLook{}.squadColor,
                                                       glm::vec4(1.f, 0.62f, 0.10f, 1.f),
                                                       glm::vec4(0.25f, 0.80f, 0.35f, 1.f),
                                                       glm::vec4(1.f, 0.45f, 0.75f, 1.f),
                                                       glm::vec4(1.f, 0.86f, 0.15f, 1.f),
                                                       glm::vec4(0.60f, 0.40f, 0.95f, 1.f)};
};

}  // namespace

void BuildColorWheel(const HudParts& hud) {
    if (!hud.ui || !hud.ui->MENU) return;
    const ColorWheelLook look;
    // In the menu's top left corner, the coin counter's mirror.
    const float inset = HudLook{}.margin + look.size * 0.5f;
    auto* holder = UiObjectAt("ColorWheel", hud.ui->MENU->transform(), {0.f, 1.f}, {inset, -inset},
                              glm::vec2(look.size));
    auto* wheel = UiStretched("Wheel", holder->transform());
    // Each sector k is the part of pie k that pie k + 1, drawn over it, leaves uncovered: sector k
    // spans 60 * k to 60 * (k + 1) degrees clockwise from twelve o'clock.
    // The pies turn back by half a sector, so sector k is centred 60 * k degrees clockwise from
    // the top: the turn that ends on it brings its middle under the pointer.
    const float halfSector = ColorWheel::kSectorDegrees * 0.5f;
    for (int k = 0; k < ColorWheel::kSectors; ++k) {
        auto* pie = UiStretched("Sector" + std::to_string(k), wheel->transform());
        pie->transform()->SetLocalEulerAngles({0.f, 0.f, halfSector});
        engine::Image* image = UiImage(pie, "circle", look.colors[static_cast<size_t>(k)], false);
        image->fillMethod = engine::FillMethod::Radial360;
        image->fillClockwise = false;
        image->fillAmount = static_cast<float>(ColorWheel::kSectors - k) / ColorWheel::kSectors;
    }
    auto* hub =
        UiObjectAt("Hub", holder->transform(), {0.5f, 0.5f}, {0.f, 0.f}, glm::vec2(look.size * look.hub));
    UiImage(hub, "circle", glm::vec4(1.f), false);
    UiLabel(UiStretched("Key", hub->transform()), "T", look.size * look.hub * 0.6f, LabelTone::Dark);

    // Above the rim and outside the turning part: the arrow icon points right, turned to point down.
    const float pointer = look.size * look.pointer;
    auto* marker = UiObjectAt("Pointer", holder->transform(), {0.5f, 1.f},
                              {0.f, pointer * (0.5f - look.pointerOverlap)}, glm::vec2(pointer));
    marker->transform()->SetLocalEulerAngles({0.f, 0.f, -90.f});
    UiImage(marker, "arrow", look.pointerColor, false);

    auto* component = holder->AddComponent<ColorWheel>();
    component->colors.assign(look.colors.begin(), look.colors.end());
    component->colorWheel = wheel->transform();
}

}  // namespace tumbleguard
