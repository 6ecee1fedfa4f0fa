// Framing maths of a target group.
#include "platform/camera/CameraTargetGroup.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace engine {

// Frame works out the centre and radius of the targets and caches them; center and boundingRadius
// both go through it, and LateUpdate moves the group object to the centre. IsEmpty and Frame use
// the same test, a target that is set and has a positive weight, so the two agree on when there is
// nothing to frame.
bool CameraTargetGroup::IsEmpty() const {
    for (const CameraTarget& t : targets)
        if (t.target && t.weight > 0.f) return false;
    return true;
}

void CameraTargetGroup::Frame() const {
    // The target count is part of the key, so adding or removing a target takes effect within the
    // frame. Moving one, or changing its weight, shows only in the next frame.
    if (framedAt_ == Time::frameCount && framedTargets_ == targets.size()) return;
    framedAt_ = Time::frameCount;
    framedTargets_ = targets.size();
    // Each position is read once: a target's world position walks up its parents.
    scratch_.clear();
    glm::vec3 sum(0.f);
    float weights = 0.f;
    for (const CameraTarget& t : targets) {
        if (!t.target || t.weight <= 0.f) continue;
        scratch_.push_back(t.target->position());
        sum += scratch_.back() * t.weight;
        weights += t.weight;
    }
    // Targets at x = 0 with weight 1 and x = 4 with weight 3 give a centre at x = 3.
    center_ = weights > 0.f ? sum / weights : transform()->position();
    radius_ = 0.f;
    size_t i = 0;
    for (const CameraTarget& t : targets) {
        // Must skip exactly what the first loop skipped, or scratch_[i] would belong to another
        // target.
        if (!t.target || t.weight <= 0.f) continue;
        radius_ = std::max(radius_, glm::length(scratch_[i++] - center_) + std::max(0.f, t.radius));
    }
}

glm::vec3 CameraTargetGroup::center() const {
    Frame();
    return center_;
}

float CameraTargetGroup::boundingRadius() const {
    Frame();
    return radius_;
}

void CameraTargetGroup::LateUpdate() {
    if (!IsEmpty()) transform()->SetPosition(center());
}

}  // namespace engine
