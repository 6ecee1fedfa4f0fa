// The sound on/off toggle: restores the saved state when the scene starts, mutes or unmutes the
// sound player's effects and fades its icon between an on and an off colour. Saved as "SOUNDS"
// (0 or absent = on).
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class SoundPlayer;

namespace engine {
class Image;
class Transform;
}  // namespace engine

namespace Quillo {

class SoundsButton : public engine::Component {
  public:
    // True while sound is on; set again by every toggle created, so it survives reloads.
    static inline bool state = true;

    // Scene settings.
    engine::Ref<SoundPlayer> audioManager;        // the active sound player when unset
    engine::Ref<engine::Transform> soundsParent;  // optional: each child carries one audio source
    engine::Ref<engine::Image> image;
    glm::vec4 onColor{1.f};
    glm::vec4 offColor{1.f};

    void Awake() override;

    void TurnSoundOn();
    void TurnSoundOff();
    void SwitchSoundState();  // the button's press handler
    void SaveState();
    void SetSounds(int volume);
    static bool IsSoundOn() { return state; }

    static constexpr float kFadeSeconds = 0.3f;

  private:
    void SetMute(bool mute);
    void RestartFade();
};

}  // namespace Quillo
