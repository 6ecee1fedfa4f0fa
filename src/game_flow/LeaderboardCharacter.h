// A racer in the local ranking; it takes its player-or-bot type from its character.
#pragma once
#include "game_flow/QuilloCharacter.h"
#include "platform/core/Component.h"

namespace Quillo {

class LeaderboardCharacter : public engine::Component {
  public:
    CharacterType characterType = CharacterType::Bot;

    void Start() override;
    bool IsPlayer() const { return characterType == CharacterType::Player; }
    // The other's z compared with this one's: negative when this one is further along +z, so
    // sorting by it puts the leader first.
    int CompareTo(const LeaderboardCharacter& other) const;
};

}  // namespace Quillo
