// Random door bonuses from the two fixed tables, their labels, and the gate arithmetic.
#include "level/BonusUtils.h"

#include "platform/core/Random.h"
#include "platform/core/SafeInt.h"

namespace {
// Number of BonusType members; a random type is a uniform index over all of them.
constexpr int kBonusUtilsTypeCount = 2;
}  // namespace

BonusType BonusUtils::GetRandomBonusType() {
    return static_cast<BonusType>(engine::Random::Range(0, kBonusUtilsTypeCount));
}

Bonus BonusUtils::GetRandomBonus() {
    const BonusType type = GetRandomBonusType();
    if (type == BonusType::Add)
        return Bonus(type, addValues[engine::Random::Range(0, static_cast<int>(addValues.size()))]);
    return Bonus(type, multiplyValues[engine::Random::Range(0, static_cast<int>(multiplyValues.size()))]);
}

std::string BonusUtils::GetBonusString(const Bonus& bonus) {
    const std::string value = std::to_string(bonus.GetValue());
    switch (bonus.GetBonusType()) {
        case BonusType::Add:
            return "+" + value;
        case BonusType::Multiply:
            return "x" + value;
    }
    return value;
}

int BonusUtils::GetRunnersAmountToAdd(int currentRunnersAmount, const Bonus& bonus) {
    switch (bonus.GetBonusType()) {
        case BonusType::Add:
            return bonus.GetValue();
        case BonusType::Multiply: {
            // (value - 1) x current is value x current - current without an intermediate that
            // could overflow: a big squad through a big multiplier must not wrap round into a
            // negative (runner-removing) amount.
            return engine::SaturatingMul(engine::SaturatingAdd(bonus.GetValue(), -1), currentRunnersAmount);
        }
    }
    return 0;
}
