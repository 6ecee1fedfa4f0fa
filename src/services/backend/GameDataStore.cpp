/*
 * Defines the shared document pointer; Reset drops only the store's own reference.
 */
#include "services/backend/GameDataStore.h"

namespace Nembra::OrvDigital {

std::shared_ptr<const GlobalGameData> GameDataStore::current;

void GameDataStore::Reset() {
    current.reset();
}

}  // namespace Nembra::OrvDigital
