// Restoring the scene look to its defaults between tests.
#include "platform/render/RenderSettings.h"

namespace engine {

void RenderSettings::Reset() {
    ambientColor = {0.45f, 0.45f, 0.5f, 1.f};
    fog = false;
    fogColor = {0.8f, 0.85f, 0.95f, 1.f};
    fogStartDistance = 30.f;
    fogEndDistance = 80.f;
    skyGradient = false;
    skyTopColor = {0.45f, 0.7f, 1.f, 1.f};
    skyBottomColor = {0.85f, 0.92f, 1.f, 1.f};
}

}  // namespace engine
