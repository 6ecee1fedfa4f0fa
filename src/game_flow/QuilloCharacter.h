// A character of the pickup framework (the player or a bot) whose size pickups can change.
#pragma once
#include "platform/core/Component.h"

namespace Quillo {

enum class CharacterType : int { Player = 0, Bot = 1 };

class QuilloCharacter : public engine::Component {
  public:
    CharacterType characterType = CharacterType::Player;

    void IncreaseSize(float value);
    void DecreaseSize(float value);
    CharacterType GetCharacterType() const { return characterType; }
};

}  // namespace Quillo
