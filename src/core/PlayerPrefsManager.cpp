// The framework's four keys, read and written straight through the preference store.
#include "core/PlayerPrefsManager.h"

#include <climits>

#include "platform/storage/PlayerPrefs.h"

namespace Quillo {

int PlayerPrefsManager::GetCoins() {
    return engine::PlayerPrefs::GetInt(COINSKEY, 0);
}
// Overwrites the stored balance instead of adding to it, so the caller passes the whole new total.
void PlayerPrefsManager::SaveCoins(int coinsAmount) {
    engine::PlayerPrefs::SetInt(COINSKEY, coinsAmount);
}

// The getter and setter below both build their key here, so they cannot drift apart.
std::string PlayerPrefsManager::ItemKey(int itemIndex) {
    return ITEMUNLOCKEDKEY + std::to_string(itemIndex);
}
int PlayerPrefsManager::GetItemUnlockedState(int itemIndex) {
    return engine::PlayerPrefs::GetInt(ItemKey(itemIndex), 0);
}
void PlayerPrefsManager::SetItemUnlockedState(int itemIndex, int state) {
    engine::PlayerPrefs::SetInt(ItemKey(itemIndex), state);
}

// The default of 0 leaves sound on, since Audio_Manager mutes effects for any other value.
int PlayerPrefsManager::GetSoundState() {
    return engine::PlayerPrefs::GetInt(SOUNDKEY, 0);
}
void PlayerPrefsManager::SetSoundState(int state) {
    engine::PlayerPrefs::SetInt(SOUNDKEY, state);
}

int PlayerPrefsManager::GetLevel() {
    return engine::PlayerPrefs::GetInt(LEVELKEY, 0);
}
void PlayerPrefsManager::SaveLevel(int level) {
    engine::PlayerPrefs::SetInt(LEVELKEY, level);
}

// The keys with constants follow a rename by themselves; those spelled out as literals must be
// kept in step by hand with the code that saves them. A new saved key needs its own entry here.
engine::PrefsSchema PlayerPrefsManager::Schema() {
    engine::PrefsSchema schema;
    schema.Int(COINSKEY, 0, INT_MAX)
        .NumberedInt(ITEMUNLOCKEDKEY)
        .Int(SOUNDKEY)
        .Int(LEVELKEY, 0, INT_MAX)
        .Int("LastSkin", 0, INT_MAX)
        .Int("SquadLevel", 0, INT_MAX)
        .Int("Vibration")
        .Int("GDPR")
        .Int("maxscore", 0, INT_MAX)
        .String("savedname");
    return schema;
}

}  // namespace Quillo
