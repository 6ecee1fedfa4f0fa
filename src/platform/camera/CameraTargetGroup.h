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
    glm::vec3 center() const;
    float boundingRadius() const;
    bool IsEmpty() const;
    // Keeps the group object at the framing centre, so cameras can follow its transform.
    void LateUpdate() override;
};

}  // namespace engine
