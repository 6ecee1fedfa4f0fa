// The spike row's trap motion: its cones sink into the plate and rise again, one after the
// other along the row, so a row reads as a moving danger. Looks only: the row's collider stays.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
}

class SpikeRise : public engine::Component {
  public:
    // Scene settings.
    std::vector<engine::Ref<engine::GameObject>> cones;  // in row order
    float baseHeight = 0.f;                              // local y of a cone's base when fully up
    float coneHeight = 0.f;                              // how far a cone stands out when fully up
    float lowShare = 0.3f;  // the part of a cone still out at the low point, so it never hides
    float cycle = 2.f;      // seconds for one rise and fall
    float stagger = 0.06f;  // seconds each cone lags the one before it

    float clock = 0.f;  // game time since start

    void Start() override;
    void Update() override;

    // The part of a cone that stands out at phase (0..1 of a cycle): up, sinking, down, rising.
    static float RaisedShare(float phase, float lowShare);

  private:
    void Place();
};
