// Drives the real camera's transform from the live virtual camera of highest priority, and
// blends smoothly when that changes.
#pragma once
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Component.h"

namespace engine {

class CameraBrain final : public Component {
  public:
    float blendSeconds = 1.2f;

    VirtualCamera* activeCamera() const { return active_.Get(); }
    bool isBlending() const { return blendLeft_ > 0.f; }
    float fieldOfView() const { return fov_; }

    void LateUpdate() override;

  private:
    Ref<VirtualCamera> active_;
    CameraPose blendFrom_;
    float blendLeft_ = 0.f;
    float fov_ = 60.f;
};

}  // namespace engine
