// Gate behaviour: draws or takes the two bonuses at start, labels them, and pays out once.
#include "level/Door.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "level/BonusUtils.h"
#include "platform/core/GameObject.h"
#include "platform/core/InstanceRegistry.h"
#include "platform/core/Time.h"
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

void Door::OnEnable() {
    engine::InstanceRegistry<Door>::Add(this);
}

void Door::OnDisable() {
    engine::InstanceRegistry<Door>::Remove(this);
}

Door::~Door() {
    OnDisable();
}

const std::vector<Door*>& Door::Live() {
    return engine::InstanceRegistry<Door>::All();
}

const Door* Door::NextUnpaid(float z) {
    const Door* next = nullptr;
    float nextZ = 0.f;
    for (const Door* d : Live()) {
        const float dz = d->transform()->position().z;
        if (d->used_ || dz < z || (next && dz >= nextZ)) continue;
        next = d;
        nextZ = dz;
    }
    return next;
}

void Door::FadeLabels() {
    if (!(labelFadeLength > 0.f)) return;
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return;
    const float cameraZ = camera->transform()->position().z;
    const float ahead = transform()->position().z - cameraZ;
    // A view down onto the road (the level preview's) sees every gate alike: none is far.
    const bool alongTheRoad = camera->transform()->forward().z >= kRoadViewMinForwardZ;
    const float farShare = std::isfinite(labelFarShare) ? std::clamp(labelFarShare, 0.f, 1.f) : 1.f;
    const float target = !alongTheRoad || NextUnpaid(cameraZ) == this
                             ? 1.f
                             : farShare * LabelFade(ahead, labelOpaqueDistance, labelFadeLength);
    // The first frame shows the share at once; later changes (the gate after next becoming the
    // next one) ease in rather than pop.
    const float step = labelFadeSeconds > 0.f ? engine::Time::deltaTime / labelFadeSeconds : 1.f;
    labelShare_ = labelShare_ < 0.f ? target : labelShare_ + std::clamp(target - labelShare_, -step, step);
    if (engine::Text3D* t = leftDoorText.Get()) t->color.w = leftLabelAlpha_ * labelShare_;
    if (engine::Text3D* t = rightDoorText.Get()) t->color.w = rightLabelAlpha_ * labelShare_;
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
