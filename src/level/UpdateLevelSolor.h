// The scene's background colour by level band, chosen once when the scene starts; or the sky
// of the level's palette, when the scene gives one.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Camera;
class Material;
}  // namespace engine

// A sky from its top to the horizon; the fog takes the horizon's colour.
struct SkyColors {
    glm::vec4 top{1.f};
    glm::vec4 horizon{1.f};
};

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
    static constexpr float kSkyHorizonLighten = 0.45f;
    float skyHorizonLighten = kSkyHorizonLighten;
    // The level's own sky (its palette's): when set, Start paints it instead of a band.
    std::optional<SkyColors> levelSky;

    // Levels per colour band.
    static constexpr int kLevelsPerBand = 20;

    void Start() override;
    // 0, 1, 2 pick bColorA, B, C; any other index changes nothing.
    void SetColor(int _ci);
    // The camera background and the fog take the horizon, so the far road, the ground's end and
    // the sky's lower edge are one colour.
    void SetSky(const SkyColors& sky);
    static int ColorIndexForLevel(int savedLevel);

  private:
    static void SetSkySettings(const SkyColors& sky);
};
