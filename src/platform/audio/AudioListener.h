// The ear of the scene: a master volume and a global pause (the game pauses sound on menus and
// ads), which individual sources may opt out of.
#pragma once

namespace engine {

class AudioListener {
  public:
    static inline bool pause = false;
    static inline float volume = 1.f;  // 0..1, clamped where applied

    static void Reset() {
        pause = false;
        volume = 1.f;
    }
};

}  // namespace engine
