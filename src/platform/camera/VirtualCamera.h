// A camera placement the brain can take: follow a target at an offset (optionally keeping only
// part of its sideways motion) and look at a target, smoothed; or frame a target group.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {

class CameraTargetGroup;

struct CameraPose {
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    float fieldOfView = 60.f;
};

class VirtualCamera final : public Component {
  public:
    Ref<Transform> follow;
    Ref<Transform> lookAt;
    Ref<CameraTargetGroup> frameGroup;  // when set, overrides follow/lookAt
    glm::vec3 followOffset{0.f, 8.f, -9.f};
    glm::vec3 followAxisFactor{0.5f, 1.f, 1.f};  // share of the target's motion per axis
    glm::vec3 lookAtOffset{0.f, 0.f, 8.f};
    float damping = 0.15f;  // seconds to close most of the gap
    float fieldOfView = 60.f;
    int priority = 10;
    // Framing a group: the camera aims at the group's centre plus frameLookOffset (world units,
    // e.g. up the stairs ahead of a crowd) and backs off from there along frameDirection until
    // the group fits the narrower of the view's two angles (the width, on a portrait screen).
    glm::vec3 frameDirection{0.f, 0.55f, -1.f};
    glm::vec3 frameLookOffset{0.f};
    float frameMargin = 1.3f;
    float minFrameDistance = 8.f;
    float frameAspect = 0.f;  // width over height of the view; 0 takes the screen's

    const CameraPose& pose() const { return pose_; }
    void Snap();          // jump to the desired pose
    void Step(float dt);  // one smoothing step toward the desired pose
    CameraPose Desired() const;
    // Half of the narrower view angle a framed group must fit, radians.
    float FrameHalfAngle() const;

    static const std::vector<VirtualCamera*>& Live();

    void OnEnable() override;
    void OnDisable() override;

  private:
    CameraPose pose_;
    bool snapped_ = false;
};

}  // namespace engine
