// Gate behaviour: draws or takes the two bonuses at start, labels them, and pays out once.
#include "level/Door.h"

#include <initializer_list>

#include "level/BonusUtils.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"

void Door::Start() {
    if (randomBonuses) SetRandomBonuses();
    ConfigureBonusTexts();
    ConfigurePanelMaterials();
}

void Door::SetRandomBonuses() {
    // Right first: a seeded run must draw the same gates in the same order.
    rightBonus = BonusUtils::GetRandomBonus();
    leftBonus = BonusUtils::GetRandomBonus();
}

void Door::ConfigureBonusTexts() {
    if (engine::Text3D* t = rightDoorText.Get()) t->text = BonusUtils::GetBonusString(rightBonus);
    if (engine::Text3D* t = leftDoorText.Get()) t->text = BonusUtils::GetBonusString(leftBonus);
}

void Door::ConfigurePanelMaterials() {
    auto materialFor = [this](const Bonus& b) {
        return b.GetBonusType() == BonusType::Multiply ? multiplyDoorMaterial : addDoorMaterial;
    };
    if (engine::MeshRenderer* r = rightDoorPanel.Get())
        if (auto m = materialFor(rightBonus)) r->sharedMaterial = m;
    if (engine::MeshRenderer* r = leftDoorPanel.Get())
        if (auto m = materialFor(leftBonus)) r->sharedMaterial = m;
}

int Door::GetRunnersAmountToAdd(engine::Collider* collidedDoor, int currentRunnersAmount) {
    DisableDoors();
    // The touched collider goes off too, even if the scene left it out of doorsColliders, and
    // a second call (another collider of this gate the list missed) pays nothing: a gate that
    // paid every frame would flood the squad.
    if (collidedDoor) collidedDoor->SetEnabled(false);
    if (used_ || !collidedDoor) return 0;
    used_ = true;
    HideUsedPanels();

    const bool right = collidedDoor->gameObject()->transform()->position().x > 0.f;
    return BonusUtils::GetRunnersAmountToAdd(currentRunnersAmount, right ? rightBonus : leftBonus);
}

void Door::HideUsedPanels() {
    for (engine::MeshRenderer* r : {rightDoorPanel.Get(), leftDoorPanel.Get()})
        if (r) r->SetEnabled(false);
    for (engine::Text3D* t : {rightDoorText.Get(), leftDoorText.Get()})
        if (t) t->SetEnabled(false);
}

void Door::DisableDoors() {
    for (const auto& c : doorsColliders)
        if (engine::Collider* collider = c.Get()) collider->SetEnabled(false);
}
