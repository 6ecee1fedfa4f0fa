// Drawing random door bonuses, writing their labels and turning a bonus into a runner amount.
#pragma once
#include <array>
#include <string>

#include "level/Bonus.h"

class BonusUtils {
  public:
    // The only values a random gate can show.
    static constexpr std::array<int, 16> addValues{10, 15, 20, 25, 30, 35, 40, 45,
                                                   50, 55, 60, 65, 70, 80, 90, 100};
    static constexpr std::array<int, 7> multiplyValues{2, 3, 4, 5, 6, 7, 8};

    static BonusType GetRandomBonusType();
    static Bonus GetRandomBonus();
    // "+20", "x3"; an unknown type shows the bare value.
    static std::string GetBonusString(const Bonus& bonus);
    // Runners to add so the squad becomes current + value (Add) or value x current (Multiply).
    // Saturates at the int32 limits instead of overflowing; may be zero or negative for
    // designer values below 1, which the squad treats as nothing to add.
    static int GetRunnersAmountToAdd(int currentRunnersAmount, const Bonus& bonus);
};
