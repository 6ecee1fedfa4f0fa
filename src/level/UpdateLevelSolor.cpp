// Picks the colour band from the saved level and paints the camera background (and the fog
// and sky gradient) with it.
#include "level/UpdateLevelSolor.h"

#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/storage/PlayerPrefs.h"

int UpdateLevelSolor::ColorIndexForLevel(int savedLevel) {
    if (savedLevel < kLevelsPerBand) return 0;  // also a corrupt negative level
    if (savedLevel < 2 * kLevelsPerBand) return 1;
    return 2;
}

void UpdateLevelSolor::Start() {
    if (levelSky) {
        SetSky(*levelSky);
        return;
    }
    const int ci = ColorIndexForLevel(engine::PlayerPrefs::GetInt("LEVEL", 0));
    loadColor = ci;
    SetColor(ci);
}

void UpdateLevelSolor::SetColor(int _ci) {
    glm::vec4 color;
    switch (_ci) {
        case 0:
            color = bColorA;
            break;
        case 1:
            color = bColorB;
            break;
        case 2:
            color = bColorC;
            break;
        default:
            return;
    }
    const float t = glm::clamp(skyHorizonLighten, 0.f, 1.f);
    const glm::vec4 horizon(glm::mix(glm::vec3(color), glm::vec3(1.f), t), color.w);
    if (engine::Camera* cam = mainCam.Get()) cam->backgroundColor = color;
    if (tintRenderSettings) SetSkySettings(SkyColors{color, horizon});
}

void UpdateLevelSolor::SetSky(const SkyColors& sky) {
    if (engine::Camera* cam = mainCam.Get()) cam->backgroundColor = sky.horizon;
    if (tintRenderSettings) SetSkySettings(sky);
}

void UpdateLevelSolor::SetSkySettings(const SkyColors& sky) {
    // The fog must end in the sky's lower colour: in the top one, the far road would stand out
    // as a darker band against a lighter horizon.
    engine::RenderSettings::fogColor = sky.horizon;
    engine::RenderSettings::skyTopColor = sky.top;
    engine::RenderSettings::skyBottomColor = sky.horizon;
}
