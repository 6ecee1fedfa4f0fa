// Places an enemy group: copies of a template on a Fermat spiral under a group object, and
// removes itself once the group has emptied.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Template;
class Transform;
}  // namespace engine

class GroupSpawner : public engine::Component {
  public:
    // Scene settings.
    const engine::Template* objectToSpawn = nullptr;
    int amount = 0;
    engine::Ref<engine::Transform> parent;
    float angleFactor = 1.0f;
    float radiusFactor = 0.324f;

    // More would only be a mistyped number; a group of this size already fills the road.
    static constexpr int kMaxAmount = 10000;

    void Start() override;
    void Update() override;

    // Slot `index` of the spiral in this object's frame, in world space.
    glm::vec3 GetFermatPosition(int index) const;
};
