// The finish line's celebration: confetti along the line and the level-complete sound.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class ParticleSystem;
}  // namespace engine

class FinishLine : public engine::Component {
  public:
    // Scene setting: the confetti effects, played in this order.
    std::vector<engine::Ref<engine::ParticleSystem>> confettis;

    // Called once per level by the squad when it reaches the line.
    void PlayConfettiParticles();
};
