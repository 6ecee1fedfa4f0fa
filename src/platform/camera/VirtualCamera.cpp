// Desired poses and their smoothing.
#include "platform/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/CameraTargetGroup.h"
#include "platform/core/InstanceRegistry.h"

namespace engine {
namespace {

// Desired works out where the camera wants to be, and Step moves the stored pose toward it.
// OnEnable clears snapped_, so the first Step afterwards jumps there instead of gliding from an
// old pose. A frame group with usable targets wins over follow and lookAt; an empty one falls back
// to them. LookRotation gives a left-handed orientation with +Y up, or identity when the two
// points nearly coincide and there is no direction to normalise.
glm::quat LookRotation(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 d = to - from;
    if (glm::dot(d, d) < 1e-10f) return glm::quat(1.f, 0.f, 0.f, 0.f);
    return glm::quatLookAtLH(glm::normalize(d), glm::vec3(0.f, 1.f, 0.f));
}

}  // namespace

CameraPose VirtualCamera::Desired() const {
    CameraPose p;
    p.fieldOfView = fieldOfView;
    if (CameraTargetGroup* g = frameGroup.Get(); g && !g->IsEmpty()) {
        glm::vec3 c = g->center();
        float r = std::max(0.5f, g->boundingRadius());
        float half = glm::radians(std::clamp(fieldOfView, 5.f, 170.f)) * 0.5f;
        // A sphere of radius r touches the edges of the view at r / sin(half). With radius 5,
        // margin 1.3 and a 60 degree field of view, this is 6.5 / 0.5 = 13. The clamp above keeps
        // the sine away from zero.
        float distance = std::max(minFrameDistance, r * frameMargin / std::sin(half));
        glm::vec3 dir =
            glm::length(frameDirection) > 0.f ? glm::normalize(frameDirection) : glm::vec3(0, 0, -1);
        p.position = c + dir * distance;
        p.rotation = LookRotation(p.position, c);
        return p;
    }
    // The factor scales the world position itself: with 0.5 on x, a target at x = 4 gives a base
    // of x = 2. The lookAt point is scaled the same way, so both shift sideways together.
    glm::vec3 base = follow ? follow->position() * followAxisFactor : transform()->position();
    p.position = follow ? base + followOffset : transform()->position();
    // Without a lookAt target the camera faces along +Z.
    glm::vec3 target =
        lookAt ? lookAt->position() * followAxisFactor + lookAtOffset : p.position + glm::vec3(0, 0, 1);
    p.rotation = LookRotation(p.position, target);
    return p;
}

void VirtualCamera::Snap() {
    pose_ = Desired();
    snapped_ = true;
}

void VirtualCamera::Step(float dt) {
    if (!snapped_) {
        Snap();
        return;
    }
    CameraPose want = Desired();
    // Frame-rate independent exponential approach.
    float k = damping <= 0.f ? 1.f : 1.f - std::exp(-dt / damping * 3.f);
    // With damping 0.15 and dt 0.05, k is 1 - e^-1, about 0.63. After damping seconds about 95% of
    // the gap is closed, whatever the frame rate.
    pose_.position += (want.position - pose_.position) * k;
    pose_.rotation = glm::slerp(pose_.rotation, want.rotation, k);
    pose_.fieldOfView += (want.fieldOfView - pose_.fieldOfView) * k;
}

void VirtualCamera::OnEnable() {
    snapped_ = false;
    InstanceRegistry<VirtualCamera>::Add(this);
}

const std::vector<VirtualCamera*>& VirtualCamera::Live() {
    return InstanceRegistry<VirtualCamera>::All();
}

void VirtualCamera::OnDisable() {
    InstanceRegistry<VirtualCamera>::Remove(this);
}

}  // namespace engine
