// Spikes that patrol across the road like a saw, without a spin.
#pragma once
#include "level/ObstaclePatrol.h"

class Spike_Move : public ObstaclePatrol {
  public:
    void Update() override {}
};
