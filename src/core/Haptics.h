// The light haptic tap every part of the game may ask for, and the player's vibration setting
// it obeys (kept by the vibration manager).
#pragma once

class Haptics {
  public:
    // False until a vibration manager has read the setting; outlives scene reloads.
    static inline bool canVibrate = false;

    // One light impact, only when the setting allows it.
    static void LightImpact();
};
