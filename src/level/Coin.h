// A collectable coin on the road: hides itself, bursts and is gone 3 seconds later.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Collider;
class MeshRenderer;
class ParticleSystem;
}  // namespace engine

class Coin : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::Collider> collider;
    engine::Ref<engine::ParticleSystem> explodeParticles;

    // Seconds the burst gets before the coin object goes.
    static constexpr float kDestroyDelay = 3.f;

    // For scene bindings. Taking a coin twice does nothing the second time.
    void Collect();
    bool collected() const { return collected_; }

  private:
    bool collected_ = false;
};
