// The game's sound player as the game sees it: sounds by name and the sound-effects mute flag.
// The player itself lives in the feedback layer and registers as the active one; with none,
// a request does nothing.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class SoundPlayer : public engine::Component {
  public:
    static inline engine::Ref<SoundPlayer> active;

    bool soundMute = false;  // set by the sound toggle; read from the saved sound state when created

    virtual void Play(const std::string& soundName, bool varyPitch) = 0;

    static void PlayIfAny(const std::string& soundName, bool varyPitch) {
        if (SoundPlayer* player = active.Get()) player->Play(soundName, varyPitch);
    }
};
