// A weighted set of targets that a camera can frame as one: its centre is the weighted mean
// of the targets, its radius the smallest sphere around that centre holding every target.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace engine {

struct CameraTarget {
    Ref<Transform> target;
    float weight = 1.f;
    float radius = 1.f;
};

class CameraTargetGroup final : public Component {
  public:
    std::vector<CameraTarget> targets;

    // Dead targets and zero weights are skipped; with none left, the group's own position.
    // Both are worked out once a frame (the first time either is asked): cameras and fog ask
    // several times a frame, over groups of hundreds of runners.
    glm::vec3 center() const;
    float boundingRadius() const;
    bool IsEmpty() const;
    // Keeps the group object at the framing centre, so cameras can follow its transform.
    void LateUpdate() override;

  private:
    void Frame() const;
    mutable int framedAt_ = -1;  // frame count of the cached framing
    mutable size_t framedTargets_ = 0;
    mutable glm::vec3 center_{0.f};
    mutable float radius_ = 0.f;
    mutable std::vector<glm::vec3> scratch_;
};

}  // namespace engine
