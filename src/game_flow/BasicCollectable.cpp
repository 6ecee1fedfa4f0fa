// Taking a pickup. The collected flag guards against a second take in the same frame, before
// the disabled collider has left the physics queries.
#include "game_flow/BasicCollectable.h"

#include "game_flow/CollectableManager.h"
#include "game_flow/QuilloCharacter.h"
#include "platform/core/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace Quillo {

void BasicCollectable::Collect(QuilloCharacter* character) {
    if (collected_) return;
    collected_ = true;
    characterWhoCollected = character;
    if (auto* r = renderer.Get()) r->SetEnabled(false);
    if (auto* c = collider.Get()) c->SetEnabled(false);
    CollectableManager::onCollectableCollected.Invoke(character, effect, effectValue);
    engine::Destroy(gameObject(), kRemoveDelay);
}

}  // namespace Quillo
