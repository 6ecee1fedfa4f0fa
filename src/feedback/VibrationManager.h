// The vibration setting: a static flag every haptic call site reads, saved as "Vibration"
// (0 or absent = on), and the settings button that fades between its on and off colours.
#pragma once
#include <glm/glm.hpp>

#include "core/Haptics.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Image;
}

class VibrationManager : public engine::Component {
  public:
    // The setting every haptic call obeys, kept in the game core (Haptics) so the gameplay can
    // read it without this manager; false until a manager has been created.
    static inline bool& canVibrate = Haptics::canVibrate;

    // Scene settings.
    engine::Ref<engine::Image> image;
    glm::vec4 onColor{1.f};
    glm::vec4 offColor{1.f};

    void Awake() override;

    void SwitchVibrationState();  // the button's press handler
    void SaveState();
    void TurnOnVibration();
    void TurnOffVibration();
    static bool CanVibrate() { return canVibrate; }
    void QuitGame();

    // One light haptic impact, only when the setting allows it.
    static void LightImpact() { Haptics::LightImpact(); }

    static constexpr const char* kVibrationKey = "Vibration";
    static constexpr float kFadeSeconds = 0.3f;

  private:
    void RestartFade();
};
