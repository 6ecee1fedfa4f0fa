// A body that physics moves: velocity and gravity, unless kinematic. Static colliders (those
// without a body) on the support layers hold it up.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class Rigidbody final : public Component {
public:
    glm::vec3 velocity{0.f};
    bool useGravity = true;
    bool isKinematic() const { return kinematic_; }
    // Becoming kinematic drops the velocity: nothing but code moves the body from then on.
    void SetKinematic(bool on);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;
    bool kinematic_ = false;
    int bodyIndex_ = -1;
    Ref<Component> ground_;  // the static collider it last stood on
};

}  // namespace engine
