// A directional light; it shines along its object's forward axis.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

enum class LightType { Directional };

class Light final : public Component {
  public:
    LightType type = LightType::Directional;
    glm::vec4 color{1.f, 0.97f, 0.92f, 1.f};
    float intensity = 1.f;

    glm::vec3 direction() const;

    // Enabled lights on active objects, in the order they were enabled.
    static const std::vector<Light*>& Live();

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

  private:
};

}  // namespace engine
