// Recolours the material the runners share when the colour wheel picks a colour.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "platform/core/Component.h"

namespace engine {
class Material;
}

class SquadColorizer : public engine::Component {
  public:
    // Scene setting: the material every runner skin shares.
    std::shared_ptr<engine::Material> soldiersMaterial;

    void Awake() override;
    void OnDestroy() override;

    void ColorizeSoldiers(glm::vec4 color);
};
