// A pickup that can be taken once: it goes invisible and inert, reports its effect, and
// removes itself a little later (so its particles can finish).
#pragma once
#include "game_flow/ICollectable.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class MeshRenderer;
class Collider;
}  // namespace engine

namespace Quillo {

class BasicCollectable : public engine::Component, public ICollectable {
  public:
    // Scene settings.
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::Collider> collider;
    CollectableEffect effect = CollectableEffect::None;
    float effectValue = 0.f;

    engine::Ref<QuilloCharacter> characterWhoCollected;

    void Collect(QuilloCharacter* character) override;
    bool collected() const { return collected_; }

    static constexpr float kRemoveDelay = 3.f;

  private:
    bool collected_ = false;
};

}  // namespace Quillo
