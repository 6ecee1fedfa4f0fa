// The local race ranking: characters ordered by how far along +z they are, recomputed every frame.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Quillo {

class LeaderboardCharacter;

enum class ComparisonType : int { ZPosition = 0 };

class Leaderboard : public engine::Component {
  public:
    static inline engine::Ref<Leaderboard> instance;

    ComparisonType comparisonType = ComparisonType::ZPosition;
    // Scene setting; sorted in place, leader first.
    std::vector<engine::Ref<LeaderboardCharacter>> characters;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Sort();
    // Index of the first player in the ranking; 0 without one.
    int GetPlayerPosition() const;
    std::string GetPlayerPositionString() const { return PositionString(GetPlayerPosition()); }
    ComparisonType GetComparisonType() const { return comparisonType; }

    // 0 -> "1st", 1 -> "2nd", 2 -> "3rd", p -> (p + 1) + "th".
    static std::string PositionString(int index);
};

}  // namespace Quillo
