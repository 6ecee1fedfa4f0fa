// Runner creation, spiral steering and the count label of the squad.
#include "squad/SquadFormation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bonus/BonusRunnersParent.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Text3D.h"
#include "squad/RunnerSkinManager.h"
#include "squad/SquadDetection.h"

void SquadFormation::Awake() {
    SquadDetection::OnFinishLineCrossed.Add(this, &SquadFormation::EnableBonusParentScript);
}

void SquadFormation::OnDestroy() {
    SquadDetection::OnFinishLineCrossed.Remove(this, &SquadFormation::EnableBonusParentScript);
}

void SquadFormation::Update() {
    FermatSpiralPlacement();
    RefreshCount();
}

void SquadFormation::RefreshCount() {
    const int count = transform()->childCount();
    engine::Text3D* label = squadAmountText.Get();
    // Formatting only when the count changed keeps a still squad free of string work.
    if (!label || count == shownCount_) return;
    label->text = std::to_string(count);
    shownCount_ = count;
}

float SquadFormation::GetSquadRadius() const {
    return radiusFactor * std::sqrt(static_cast<float>(transform()->childCount()));
}

glm::vec3 SquadFormation::GetLocalFermatPosition(int index) const {
    const float n = static_cast<float>(index + 1);
    const float theta = angleFactor * kGoldenAngleDegrees * kDegToRad * n;
    const float r = std::sqrt(n) * radiusFactor;
    return glm::vec3(r * std::cos(theta), 0.f, r * std::sin(theta));
}

glm::vec3 SquadFormation::GetFermatPosition(int index) const {
    return transform()->TransformPoint(GetLocalFermatPosition(index));
}

const std::vector<glm::vec3>& SquadFormation::CachedSlots(size_t count) {
    if (slotsRadius_ != radiusFactor || slotsAngle_ != angleFactor) {
        slots_.clear();
        slotsRadius_ = radiusFactor;
        slotsAngle_ = angleFactor;
    }
    while (slots_.size() < count) slots_.push_back(GetLocalFermatPosition(static_cast<int>(slots_.size())));
    return slots_;
}

void SquadFormation::FermatSpiralPlacement() {
    engine::Transform* squad = transform();
    // Offsets are differences of two points in the squad's frame, so only its rotation and
    // scale apply; one matrix per frame instead of a parent walk per runner.
    const glm::mat3 toWorld(squad->localToWorldMatrix());
    const std::vector<engine::Transform*>& children = squad->children();
    if (bodies_.size() < children.size()) bodies_.resize(children.size());
    const std::vector<glm::vec3>& slots = CachedSlots(children.size());
    // With no body destroyed anywhere since the last frame, every body found then is still there:
    // the crowd's handles (one cache miss each in a big crowd) need not be looked up again.
    const bool bodiesKept = seenBodyDestructions_ == engine::Rigidbody::destroyedCount();
    seenBodyDestructions_ = engine::Rigidbody::destroyedCount();
    for (size_t i = 0; i < children.size(); ++i) {
        // A big crowd does not fit the caches: fetch a few runners ahead, the very fields read.
        if (i + kPrefetchAhead < children.size()) {
            const ChildBody& ahead = bodies_[i + kPrefetchAhead];
            __builtin_prefetch(&children[i + kPrefetchAhead]->localPosition());
            if (ahead.found) __builtin_prefetch(&ahead.found->velocity);
            if (!bodiesKept) ahead.body.Prefetch();
        }
        engine::Transform* child = children[i];
        ChildBody& entry = bodies_[i];
        // After a runner leaves, the ones behind it shift one index: their entries are looked
        // up again once, so the cost stays one lookup per moved runner. A live body means its
        // object, and so the transform it was found on, still exists: with the same transform
        // address the entry is current, and the runner's own handle need not be read.
        engine::Rigidbody* body = nullptr;
        if (entry.child == child) body = bodiesKept ? entry.found : entry.body.Get();
        if (!body) {
            body = child->gameObject()->GetComponent<engine::Rigidbody>();
            entry.child = child;
            entry.body = body;
            if (!body) {
                entry.found = nullptr;
                continue;
            }
        }
        entry.found = body;
        const glm::vec3 offset = toWorld * (slots[i] - child->localPosition());
        const glm::vec3 v = body->velocity;
        const glm::vec3 w = v + (offset - v) * kSteering;
        body->velocity = glm::vec3(w.x, body->velocity.y, w.z);
    }
    // Entries past the crowd were not checked against the destructions just seen: forgotten, so
    // a runner that later fills the place (perhaps at a reused address) is looked up afresh.
    if (!bodiesKept)
        for (size_t i = children.size(); i < bodies_.size(); ++i) bodies_[i] = ChildBody{};
}

int SquadFormation::RoomForRunners() const {
    return std::max(0, maxRunners - transform()->childCount());
}

void SquadFormation::AddRunners(int amount) {
    Add(amount, true);
}

void SquadFormation::AddInitialRunners(int amount) {
    Add(amount, false);
}

void SquadFormation::Add(int amount, bool running) {
    amount = std::min(amount, RoomForRunners());
    if (amount < 1 || !runnerPrefab) return;
    engine::Transform* squad = transform();
    // New runners copy the first runner's skin. With the squad empty there is nothing to
    // copy, and each new runner keeps the saved skin it loaded itself.
    bool copySkin = false;
    int skin = 0;
    if (squad->childCount() > 0) {
        if (auto* first = squad->GetChild(0)->gameObject()->GetComponent<RunnerSkinManager>()) {
            copySkin = true;
            skin = first->GetSkinIndex();
        }
    }
    for (int k = 0; k < amount; ++k) {
        const int index = squad->childCount();
        engine::GameObject* go =
            engine::Instantiate(runnerPrefab, GetFermatPosition(index), glm::quat(1.f, 0.f, 0.f, 0.f), squad);
        if (!go) continue;
        if (auto* skins = go->GetComponent<RunnerSkinManager>()) {
            if (copySkin) skins->SetSkin(skin);
            if (running) skins->StartRunning();
        }
        go->name = "Runner_" + std::to_string(index);
    }
}

void SquadFormation::EnableBonusParentScript() {
    if (engine::GameObject* bubble = groupAmountBubble.Get()) bubble->SetActive(false);
    if (BonusRunnersParent* bonus = bonusRunnersParent.Get()) bonus->SetEnabled(true);
    SetEnabled(false);
}
