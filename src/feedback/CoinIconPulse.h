// The coin icon that reward coins fly into: it swells a little with every coin that arrives
// and settles back, so a stream of coins reads as the counter filling up.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

class CoinIconPulse : public engine::Component {
  public:
    // Scene settings.
    float pulsePerCoin = 0.12f;   // extra scale one arriving coin adds
    float maxPulse = 0.35f;       // a stream of coins never swells it past 1 + this
    float settleSeconds = 0.08f;  // time constant of the return to the resting size

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // One coin arrived.
    void Pulse();
    // The swelling now, 0 at rest.
    float pulse() const { return pulse_; }

  private:
    void Apply();

    glm::vec3 restScale_{1.f};
    float pulse_ = 0.f;
};
