// Light direction and the live light list.
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/core/InstanceRegistry.h"
#include "platform/core/Transform.h"

namespace engine {

const std::vector<Light*>& Light::Live() {
    return InstanceRegistry<Light>::All();
}

glm::vec3 Light::direction() const {
    return transform()->forward();
}

void Light::OnEnable() {
    InstanceRegistry<Light>::Add(this);
}
void Light::OnDisable() {
    InstanceRegistry<Light>::Remove(this);
}
Light::~Light() {
    // Covers a light destroyed while still enabled, so the list from Live() does not keep a
    // pointer to a dead object.
    OnDisable();
}

}  // namespace engine
