// A gate across the road: a left and a right door, each with a bonus; touching either door
// switches both off, so a gate yields runners exactly once.
#pragma once
#include <memory>
#include <vector>

#include "level/Bonus.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
class Material;
class MeshRenderer;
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
    // Optional look: each panel gets the shared material of its door's bonus type once the
    // bonuses are known (random gates only know them at start). Missing pieces are skipped.
    engine::Ref<engine::MeshRenderer> rightDoorPanel;
    engine::Ref<engine::MeshRenderer> leftDoorPanel;
    std::shared_ptr<engine::Material> addDoorMaterial;
    std::shared_ptr<engine::Material> multiplyDoorMaterial;

    void Start() override;

    void SetRandomBonuses();
    void ConfigureBonusTexts();
    void ConfigurePanelMaterials();
    // Called by the squad with the door collider it touched and its runner count. Switches
    // the doors off first; a collider whose object stands at world x > 0 is the right door,
    // anything else the left. A gate pays out once: later calls yield 0.
    int GetRunnersAmountToAdd(engine::Collider* collidedDoor, int currentRunnersAmount);
    void DisableDoors();

    bool used() const { return used_; }

  private:
    // A gate that has paid shows only its frame: its panels would otherwise stand between the
    // follow camera and the squad just after it, when the player most wants to see the crowd.
    void HideUsedPanels();

    bool used_ = false;
};
