// Scene-wide look: ambient light, distance fog and the sky gradient behind everything.
#pragma once
#include <glm/glm.hpp>

namespace engine {

class RenderSettings {
  public:
    static inline glm::vec4 ambientColor{0.45f, 0.45f, 0.5f, 1.f};
    static inline bool fog = false;
    static inline glm::vec4 fogColor{0.8f, 0.85f, 0.95f, 1.f};
    static inline float fogStartDistance = 30.f;  // linear fog, in world units from the camera
    static inline float fogEndDistance = 80.f;
    // When on, the sky is a vertical gradient; otherwise the camera's background colour fills it.
    static inline bool skyGradient = false;
    static inline glm::vec4 skyTopColor{0.45f, 0.7f, 1.f, 1.f};
    static inline glm::vec4 skyBottomColor{0.85f, 0.92f, 1.f, 1.f};

    static void Reset();
};

}  // namespace engine
