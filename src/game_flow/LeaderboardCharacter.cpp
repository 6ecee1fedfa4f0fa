// Ranking comparison by world z.
#include "game_flow/LeaderboardCharacter.h"

#include "platform/core/GameObject.h"

namespace Quillo {

// Read once; without a QuilloCharacter the type keeps its value, Bot by default.
void LeaderboardCharacter::Start() {
    if (auto* c = gameObject()->GetComponent<QuilloCharacter>()) characterType = c->GetCharacterType();
}

int LeaderboardCharacter::CompareTo(const LeaderboardCharacter& other) const {
    const float mine = transform()->position().z;
    const float theirs = other.transform()->position().z;
    // Mine 12, theirs 9 gives -1, so this one sorts first.
    return theirs < mine ? -1 : (theirs > mine ? 1 : 0);
}

}  // namespace Quillo
