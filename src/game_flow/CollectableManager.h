// Applies pickup effects: coins for the player, size changes for anyone.
#pragma once
#include "game_flow/ICollectable.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace Quillo {

class CollectableManager : public engine::Component {
  public:
    static inline engine::Event<QuilloCharacter*, CollectableEffect, float> onCollectableCollected;

    void Awake() override;
    void OnDestroy() override;

    void OnCollectableCollected(QuilloCharacter* character, CollectableEffect effect, float value);
    void CollectCoins(int coinsAmount);
    void IncreaseSize(QuilloCharacter* character, float value);
    void DecreaseSize(QuilloCharacter* character, float value);
};

}  // namespace Quillo
