// Where the last configuration document that arrived is kept for the process. The backend client
// replaces it on each successful fetch; readers hold their own reference while they read, so a
// replacement never pulls a document from under them.
#pragma once
#include <memory>

#include "services/backend/GlobalGameData.h"

namespace Nembra::OrvDigital {

class GameDataStore {
  public:
    // Null until a fetch succeeded.
    static std::shared_ptr<const GlobalGameData> current;

    static void Reset();
};

}  // namespace Nembra::OrvDigital
