// The scene's background colour by level band, chosen once when the scene starts.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Camera;
class Material;
}  // namespace engine

class UpdateLevelSolor : public engine::Component {
  public:
    // Scene settings.
    glm::vec4 bColorA{1.f};                      // saved levels 0-19
    glm::vec4 bColorB{1.f};                      // 20-39
    glm::vec4 bColorC{1.f};                      // 40 on
    std::shared_ptr<engine::Material> mountain;  // kept for the scene; not read
    engine::Ref<engine::Camera> mainCam;
    int loadColor = 2;
    // The band colour also tints the fog and the sky gradient, so the road's far end fades
    // into the sky; off leaves the render settings alone.
    bool tintRenderSettings = true;
    // How far the gradient's lower end is lightened toward white (0 none, 1 white).
    float skyHorizonLighten = 0.45f;

    // Levels per colour band.
    static constexpr int kLevelsPerBand = 20;

    void Start() override;
    // 0, 1, 2 pick bColorA, B, C; any other index changes nothing.
    void SetColor(int _ci);
    static int ColorIndexForLevel(int savedLevel);
};
