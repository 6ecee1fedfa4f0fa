// Entering is detected by comparing this frame's overlaps with last frame's.
#include "game_flow/QuilloCharacterDetection.h"

#include <algorithm>

#include "game_flow/ICollectable.h"
#include "game_flow/QuilloCharacter.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace Quillo {

// Each frame queries a sphere around the character, skips colliders on its own object and keeps
// the rest as the new inside set. Those absent from the previous set go to OnTriggerEnter, which
// collects the first pickup component it finds. A collider that stays inside is not reported again
// until a query has missed it.
void QuilloCharacterDetection::Update() {
    // Copy: the query's buffer is reused by any query made from a handler.
    const std::vector<engine::Collider*> now =
        engine::Physics::OverlapSphere(transform()->position(), radius, collectableMask);
    std::vector<engine::Ref<engine::Collider>> next;
    next.reserve(now.size());
    for (engine::Collider* c : now) {
        if (c->gameObject() == gameObject()) continue;
        next.emplace_back(c);
    }
    std::vector<engine::Ref<engine::Collider>> previous = std::move(inside_);
    inside_ = next;
    for (const auto& r : next) {
        if (std::find(previous.begin(), previous.end(), r) != previous.end()) continue;
        // An earlier handler in this loop may have removed this collider, so a reference that no
        // longer resolves is skipped.
        if (engine::Collider* c = r.Get()) OnTriggerEnter(c);
    }
}

void QuilloCharacterDetection::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    for (const auto& comp : other->gameObject()->components()) {
        if (auto* collectable = dynamic_cast<ICollectable*>(comp.get())) {
            collectable->Collect(gameObject()->GetComponent<QuilloCharacter>());
            return;
        }
    }
}

}  // namespace Quillo
