// A character's trigger volume: a sphere around it; a collider that enters it and carries a
// pickup is collected by this character.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
}

namespace Quillo {

class QuilloCharacterDetection : public engine::Component {
  public:
    // Scene settings.
    float radius = 0.5f;
    uint32_t collectableMask = 0xFFFFFFFFu;

    void Update() override;
    // A collider entered the volume.
    void OnTriggerEnter(engine::Collider* other);

  private:
    // Colliders inside the volume last frame; only new arrivals count as entering.
    std::vector<engine::Ref<engine::Collider>> inside_;
};

}  // namespace Quillo
