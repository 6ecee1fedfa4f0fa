// What a pickup does when taken, and the interface every pickup component offers.
#pragma once

namespace Quillo {

class QuilloCharacter;

enum class CollectableEffect : int { None = 0, AddCoins = 1, IncreaseSize = 2, DecreaseSize = 3 };

class ICollectable {
  public:
    virtual ~ICollectable() = default;
    virtual void Collect(QuilloCharacter* characterWhoCollected) = 0;
};

}  // namespace Quillo
