// The reward coins' flight to the coin counter, as the bonus asks for it: the effect itself
// lives in the feedback layer, and the scene hands the bonus the one it built.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {
class RectTransform;
}

class CoinFlight : public engine::Component {
  public:
    // `particleCount` coins fly from `pos` (pixels) to `targetUI`, each adding one coin on arrival.
    virtual void PlayControlledParticles(glm::vec2 pos, engine::RectTransform* targetUI,
                                         int particleCount) = 0;
};
