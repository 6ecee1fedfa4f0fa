// Gate behaviour: draws or takes the two bonuses at start, labels them, and pays out once.
#include "level/Door.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "level/BonusUtils.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"
#include "platform/tween/Tween.h"

void Door::Start() {
    if (randomBonuses) SetRandomBonuses();
    ConfigureBonusTexts();
    ConfigurePanelMaterials();
    if (const engine::Text3D* t = leftDoorText.Get()) leftLabelAlpha_ = t->color.w;
    if (const engine::Text3D* t = rightDoorText.Get()) rightLabelAlpha_ = t->color.w;
    FadeLabels();
}

void Door::LateUpdate() {
    if (!used_) FadeLabels();
}

float Door::LabelFade(float distance, float opaque, float fadeLength) {
    if (!(fadeLength > 0.f) || !std::isfinite(distance)) return 1.f;
    return std::clamp(1.f - (distance - opaque) / fadeLength, 0.f, 1.f);
}

void Door::FadeLabels() {
    if (!(labelFadeLength > 0.f)) return;
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    const float cameraZ = camera->transform()->position().z;
    auto fade = [&](engine::Text3D* t, float ownAlpha) {
        if (!t) return;
        const float ahead = t->transform()->position().z - cameraZ;
        t->color.w = ownAlpha * LabelFade(ahead, labelOpaqueDistance, labelFadeLength);
    };
    fade(leftDoorText.Get(), leftLabelAlpha_);
    fade(rightDoorText.Get(), rightLabelAlpha_);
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
    RetireLook();

    const bool right = collidedDoor->gameObject()->transform()->position().x > 0.f;
    return BonusUtils::GetRunnersAmountToAdd(currentRunnersAmount, right ? rightBonus : leftBonus);
}

void Door::RetireLook() {
    for (engine::Text3D* t : {rightDoorText.Get(), leftDoorText.Get()})
        if (t) t->SetEnabled(false);
    std::vector<engine::Ref<engine::MeshRenderer>> parts = postRenderers;
    parts.push_back(rightDoorPanel);
    parts.push_back(leftDoorPanel);
    const bool sinks = sinkSeconds > 0.f && sinkDepth > 0.f && std::isfinite(sinkSeconds + sinkDepth);
    for (const engine::Ref<engine::MeshRenderer>& ref : parts) {
        engine::MeshRenderer* r = ref.Get();
        if (!r) continue;
        if (!sinks) {
            r->SetEnabled(false);
            continue;
        }
        engine::Transform* t = r->transform();
        engine::Tween::MoveLocal(t, t->localPosition() - glm::vec3(0.f, sinkDepth, 0.f), sinkSeconds)
            .SetEase(engine::Ease::CubicIn)
            .OnComplete([ref] {
                if (engine::MeshRenderer* sunk = ref.Get()) sunk->SetEnabled(false);
            });
    }
}

void Door::DisableDoors() {
    for (const auto& c : doorsColliders)
        if (engine::Collider* collider = c.Get()) collider->SetEnabled(false);
}
