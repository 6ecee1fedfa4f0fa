// Taking a coin: the look and the collider go at once, the object after its burst.
#include "level/Coin.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

void Coin::Collect() {
    // A binding that fires again before the collider is seen as off must not replay the
    // burst or push the destruction back.
    if (collected_) return;
    collected_ = true;
    if (engine::MeshRenderer* r = renderer.Get()) r->SetEnabled(false);
    if (engine::Collider* c = collider.Get()) c->SetEnabled(false);
    if (engine::ParticleSystem* p = explodeParticles.Get()) p->Play();
    engine::Destroy(gameObject(), kDestroyDelay);
}
