// Grid rows run along +z, columns along +x, centred on the placer; circle copies face outwards.
#include "game_flow/ObjectPlacer.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "game_flow/TransformExtension.h"
#include "platform/core/Engine.h"

namespace Quillo {

// Rebuilds the layout from scratch: Place clears the placer's children, then positions each new
// copy by a local offset. With no template set it returns before clearing, so the existing
// children stay.
void ObjectPlacer::Start() {
    SetEnabled(false);
}

void ObjectPlacer::Place() {
    if (!objectToPlace) return;
    TransformExtension::Clear(transform());
    if (mode == PlacementMode::Grid) {
        // Half the full span is subtracted: 3 columns at spacing 1 land on x = -1, 0 and 1.
        const glm::vec3 origin(-(columns - 1) * spacing * 0.5f, 0.f, -(rows - 1) * spacing * 0.5f);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                engine::GameObject* go = engine::Instantiate(objectToPlace, transform());
                go->transform()->SetLocalPosition(origin + glm::vec3(c * spacing, 0.f, r * spacing));
            }
        return;
    }
    for (int i = 0; i < circleCount; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(circleCount);
        engine::GameObject* go = engine::Instantiate(objectToPlace, transform());
        go->transform()->SetLocalPosition(glm::vec3(std::sin(a), 0.f, std::cos(a)) * circleRadius);
        // Yaw a turns +z towards (sin a, 0, cos a), the same direction as the offset.
        go->transform()->SetLocalEulerAngles(glm::vec3(0.f, glm::degrees(a), 0.f));
    }
}

}  // namespace Quillo
