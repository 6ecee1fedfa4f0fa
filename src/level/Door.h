// A gate across the road: a left and a right door, each with a bonus; touching either door
// switches both off, so a gate yields runners exactly once.
#pragma once
#include <vector>

#include "level/Bonus.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
class Text3D;
}  // namespace engine

class Door : public engine::Component {
public:
    // Scene settings.
    bool randomBonuses = false;
    Bonus rightBonus;
    Bonus leftBonus;
    std::vector<engine::Ref<engine::Collider>> doorsColliders;
    engine::Ref<engine::Text3D> rightDoorText;
    engine::Ref<engine::Text3D> leftDoorText;

    void Start() override;

    void SetRandomBonuses();
    void ConfigureBonusTexts();
    // Called by the squad with the door collider it touched and its runner count. Switches
    // both doors off first; a collider at world x > 0 is the right door, anything else the left.
    int GetRunnersAmountToAdd(engine::Collider* collidedDoor, int currentRunnersAmount);
    void DisableDoors();
};
