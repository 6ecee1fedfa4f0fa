// Typed access to the game-flow framework's own saved keys (coins, item unlocks, sound, level).
#pragma once
#include <string>

#include "platform/storage/PrefsSchema.h"

namespace Quillo {

class PlayerPrefsManager {
  public:
    static inline const std::string COINSKEY = "COINS";
    static inline const std::string ITEMUNLOCKEDKEY = "ITEMUNLOCKED";
    static inline const std::string SOUNDKEY = "SOUNDS";
    static inline const std::string LEVELKEY = "LEVEL";

    static int GetCoins();
    static void SaveCoins(int coinsAmount);
    // Keys are "ITEMUNLOCKED" followed by the index in plain decimal (item 10 -> "ITEMUNLOCKED10").
    static std::string ItemKey(int itemIndex);
    static int GetItemUnlockedState(int itemIndex);
    static void SetItemUnlockedState(int itemIndex, int state);
    static int GetSoundState();
    static void SetSoundState(int state);
    static int GetLevel();
    static void SaveLevel(int level);

    // Every key the game saves, with its type; counts never read below 0, so a damaged store
    // cannot ask for a negative level, balance, skin or squad.
    static engine::PrefsSchema Schema();
};

}  // namespace Quillo
