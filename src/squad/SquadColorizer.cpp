// Shared-material recolouring: one write recolours every runner, later ones included.
#include "squad/SquadColorizer.h"

#include "platform/render/Material.h"
#include "squad/ColorWheel.h"

void SquadColorizer::Awake() {
    ColorWheel::OnColorSelected.Add(this, &SquadColorizer::ColorizeSoldiers);
}

void SquadColorizer::OnDestroy() {
    ColorWheel::OnColorSelected.Remove(this, &SquadColorizer::ColorizeSoldiers);
}

void SquadColorizer::ColorizeSoldiers(glm::vec4 color) {
    if (soldiersMaterial) soldiersMaterial->SetColor("_BaseColor", color);
}
