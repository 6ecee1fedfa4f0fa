// Light direction and the live light list.
#include "platform/render/Light.h"

#include <algorithm>

#include "platform/core/Transform.h"

namespace engine {

namespace {
// Never destroyed: components still alive at process exit unlist themselves from it.
std::vector<Light*>& LightLiveList() {
    static auto* list = new std::vector<Light*>();
    return *list;
}
}  // namespace

const std::vector<Light*>& Light::Live() {
    return LightLiveList();
}

glm::vec3 Light::direction() const {
    return transform()->forward();
}

void Light::OnEnable() {
    if (std::find(LightLiveList().begin(), LightLiveList().end(), this) == LightLiveList().end())
        LightLiveList().push_back(this);
}
void Light::OnDisable() {
    LightLiveList().erase(std::remove(LightLiveList().begin(), LightLiveList().end(), this),
                          LightLiveList().end());
}
Light::~Light() {
    OnDisable();
}

}  // namespace engine
