// A body that physics moves: velocity and gravity, unless kinematic. Static colliders (those
// without a body) on the support layers hold it up.
#pragma once
#include <cstdint>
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
    ~Rigidbody() override { ++destroyedCount_; }

    // Bodies destroyed so far, all of them: while it stays the same, a pointer to a body once
    // found still points at that body, and a crowd's walk need not look each handle up again.
    static uint64_t destroyedCount() { return destroyedCount_; }

  private:
    static inline uint64_t destroyedCount_ = 0;
    friend class Physics;
    bool kinematic_ = false;
    int bodyIndex_ = -1;
    Ref<Component> ground_;  // the static collider it last stood on
};

}  // namespace engine
