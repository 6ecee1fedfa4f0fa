// Ranking. Characters destroyed mid-race drop out of the list rather than being compared.
#include "game_flow/Leaderboard.h"

#include <algorithm>

#include "game_flow/LeaderboardCharacter.h"
#include "platform/core/Engine.h"

namespace Quillo {

void Leaderboard::Awake() {
    if (instance && instance.Get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
}

void Leaderboard::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Leaderboard::Update() {
    Sort();
}

void Leaderboard::Sort() {
    std::erase_if(characters, [](const engine::Ref<LeaderboardCharacter>& c) { return !c; });
    // Stable, so characters level on z keep their order from frame to frame.
    std::stable_sort(characters.begin(), characters.end(),
                     [](const engine::Ref<LeaderboardCharacter>& a,
                        const engine::Ref<LeaderboardCharacter>& b) { return a->CompareTo(*b) < 0; });
}

int Leaderboard::GetPlayerPosition() const {
    for (size_t i = 0; i < characters.size(); ++i)
        if (characters[i] && characters[i]->IsPlayer()) return static_cast<int>(i);
    return 0;
}

std::string Leaderboard::PositionString(int index) {
    switch (index) {
        case 0:
            return "1st";
        case 1:
            return "2nd";
        case 2:
            return "3rd";
        default:
            return std::to_string(static_cast<long long>(index) + 1) + "th";
    }
}

}  // namespace Quillo
