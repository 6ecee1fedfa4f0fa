// Framing maths of a target group.
#include "platform/camera/CameraTargetGroup.h"

#include <algorithm>

namespace engine {

bool CameraTargetGroup::IsEmpty() const {
    for (const CameraTarget& t : targets)
        if (t.target && t.weight > 0.f) return false;
    return true;
}

glm::vec3 CameraTargetGroup::center() const {
    glm::vec3 sum(0.f);
    float weights = 0.f;
    for (const CameraTarget& t : targets) {
        if (!t.target || t.weight <= 0.f) continue;
        sum += t.target->position() * t.weight;
        weights += t.weight;
    }
    return weights > 0.f ? sum / weights : transform()->position();
}

float CameraTargetGroup::boundingRadius() const {
    glm::vec3 c = center();
    float r = 0.f;
    for (const CameraTarget& t : targets) {
        if (!t.target || t.weight <= 0.f) continue;
        r = std::max(r, glm::length(t.target->position() - c) + std::max(0.f, t.radius));
    }
    return r;
}

void CameraTargetGroup::LateUpdate() {
    if (!IsEmpty()) transform()->SetPosition(center());
}

}  // namespace engine
