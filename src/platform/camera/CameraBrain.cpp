// Choosing and blending virtual cameras.
#include "platform/camera/CameraBrain.h"

#include "platform/core/Time.h"
#include "platform/tween/Tween.h"

namespace engine {

// Picks the live virtual camera of highest priority, steps all of them, and writes the winner's
// pose to this object's transform. When the winner changes, the blend starts from the pose shown
// at that moment, so a switch in the middle of a blend carries on without a jump.
void CameraBrain::LateUpdate() {
    VirtualCamera* best = nullptr;
    // The strict comparison lets the earlier camera in the list win a tie.
    for (VirtualCamera* v : VirtualCamera::Live())
        if (!best || v->priority > best->priority) best = v;
    if (!best) return;

    float dt = Time::unscaledDeltaTime;
    // Cameras that lost are stepped too, so their smoothing has kept up when they take over.
    for (VirtualCamera* v : VirtualCamera::Live()) v->Step(dt);

    if (best != active_.Get()) {
        bool first = !active_;
        blendFrom_ = CameraPose{transform()->position(), transform()->rotation(), fov_};
        // The first camera is cut to at once, as there is no earlier view to blend from.
        blendLeft_ = first ? 0.f : blendSeconds;
        active_ = best;
    }
    CameraPose to = best->pose();
    if (blendLeft_ > 0.f && blendSeconds > 0.f) {
        blendLeft_ = std::max(0.f, blendLeft_ - dt);
        // With blendSeconds 1.2 and 0.3 left, the easing gets 0.75. The blend aims at the new
        // camera's current pose, so it follows a moving target.
        float k = Evaluate(Ease::SineInOut, 1.f - blendLeft_ / blendSeconds);
        to.position = blendFrom_.position + (to.position - blendFrom_.position) * k;
        to.rotation = glm::slerp(blendFrom_.rotation, to.rotation, k);
        to.fieldOfView = blendFrom_.fieldOfView + (to.fieldOfView - blendFrom_.fieldOfView) * k;
    }
    transform()->SetPositionAndRotation(to.position, to.rotation);
    fov_ = to.fieldOfView;
}

}  // namespace engine
