// The bonus of one door: add a fixed number of runners or multiply the squad.
#pragma once

// Stored as int in scene data, so the numeric values are part of the data format.
enum class BonusType : int { Add = 0, Multiply = 1 };

class Bonus {
  public:
    Bonus() = default;
    Bonus(BonusType bonusType, int value) : bonusType(bonusType), value(value) {}

    BonusType GetBonusType() const { return bonusType; }
    int GetValue() const { return value; }

    BonusType bonusType = BonusType::Add;
    int value = 0;
};
