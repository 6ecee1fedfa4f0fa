// Desired poses and their smoothing.
#include "platform/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/CameraTargetGroup.h"
#include "platform/core/InstanceRegistry.h"
#include "platform/input/Input.h"

namespace engine {
namespace {

// Coincident points give the identity rotation, because normalizing a zero-length direction would
// yield NaN.
glm::quat LookRotation(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 d = to - from;
    if (glm::dot(d, d) < 1e-10f) return glm::quat(1.f, 0.f, 0.f, 0.f);
    return glm::quatLookAtLH(glm::normalize(d), glm::vec3(0.f, 1.f, 0.f));
}

}  // namespace

// Takes the smaller half angle: a 60 degree vertical field at aspect 0.5 gives atan(tan 30° ×
// 0.5), about 16.1 degrees.
float VirtualCamera::FrameHalfAngle() const {
    const float vertical = glm::radians(std::clamp(fieldOfView, 5.f, 170.f)) * 0.5f;
    float aspect = frameAspect;
    // Written as a negated test so that NaN takes the screen's aspect too, as zero and negatives
    // do.
    if (!(aspect > 0.f) || !std::isfinite(aspect))
        aspect = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    const float horizontal = std::atan(std::tan(vertical) * aspect);
    return std::max(glm::radians(2.5f), std::min(vertical, horizontal));
}

CameraPose VirtualCamera::Desired() const {
    CameraPose p;
    p.fieldOfView = fieldOfView;
    // An empty group falls through to follow and lookAt below.
    if (CameraTargetGroup* g = frameGroup.Get(); g && !g->IsEmpty()) {
        const glm::vec3 aim = g->center() + frameLookOffset;
        // The aim off the group's centre: the group must still fit around it.
        const float r = std::max(0.5f, g->boundingRadius()) + glm::length(frameLookOffset) * 0.5f;
        // Sine, not tangent, because the view's edge must clear a sphere: radius 4, margin 1.3 and
        // a 30 degree half angle give 5.2 / 0.5 = 10.4.
        const float distance = std::max(minFrameDistance, r * frameMargin / std::sin(FrameHalfAngle()));
        glm::vec3 dir =
            glm::length(frameDirection) > 0.f ? glm::normalize(frameDirection) : glm::vec3(0, 0, -1);
        p.position = aim + dir * distance;
        p.rotation = LookRotation(p.position, aim);
        return p;
    }
    // The factor scales the world position itself, so a target at x = 4 with factor 0.5 gives a
    // base at x = 2.
    glm::vec3 base = follow ? follow->position() * followAxisFactor : transform()->position();
    p.position = follow ? base + followOffset : transform()->position();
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
    // A step as long as damping closes 1 - e^-3, about 95%, of the gap.
    CameraPose want = Desired();
    // Frame-rate independent exponential approach.
    float k = damping <= 0.f ? 1.f : 1.f - std::exp(-dt / damping * 3.f);
    pose_.position += (want.position - pose_.position) * k;
    pose_.rotation = glm::slerp(pose_.rotation, want.rotation, k);
    pose_.fieldOfView += (want.fieldOfView - pose_.fieldOfView) * k;
}

void VirtualCamera::OnEnable() {
    // Makes the next Step jump to the desired pose instead of gliding from the one held before
    // disabling.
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
