// Rigid body registration.
#include "platform/physics/Rigidbody.h"

#include "platform/physics/Physics.h"

namespace engine {

void Rigidbody::SetKinematic(bool on) {
    kinematic_ = on;
    // Passing false restores no earlier velocity; the field keeps whatever value it holds at that
    // moment.
    if (on) velocity = glm::vec3(0.f);
}

void Rigidbody::OnEnable() {
    Physics::AddBody(this);
}
void Rigidbody::OnDisable() {
    Physics::RemoveBody(this);
}

}  // namespace engine
