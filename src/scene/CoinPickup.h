// The scene's binding for road coins: a coin the squad runs through is taken and credited.
// Coins themselves only know how to be taken; this is the trigger a designer would wire.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

class SquadFormation;

namespace tumbleguard {

class CoinPickup : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<SquadFormation> squad;
    int coinValue = 1;
    float reach = 0.4f;         // beyond the squad's radius: a runner's width
    float heightOffset = 0.8f;  // coins float at about this height
    uint32_t coinMask = 0;

    void Update() override;
};

}  // namespace tumbleguard
