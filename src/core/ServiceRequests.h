// What the game asks of its services (ads, the leaderboard) without knowing them: the game-state
// manager raises these and the services listen, each once it holds its single instance. Raising
// one that nothing listens to does nothing, as when no service is there.
#pragma once
#include "platform/core/Event.h"

namespace Quillo {

class ServiceRequests {
  public:
    // A game over or a level complete offers a normal ad.
    static inline engine::Event<> normalAdRequested;
    // After a level complete, with the saved level count, for the leaderboard check.
    static inline engine::Event<int> scoreReached;
    // The menu's leaderboard button.
    static inline engine::Event<> leaderboardRequested;
    // The ad reward asks the shop to open (refresh) after crediting its coins.
    static inline engine::Event<> shopOpenRequested;
    // A reward video was watched; the shop listens, nothing raises it yet.
    static inline engine::Event<> rewardVideoWatched;

    static void ResetStatics() {
        normalAdRequested.Clear();
        scoreReached.Clear();
        leaderboardRequested.Clear();
        shopOpenRequested.Clear();
        rewardVideoWatched.Clear();
    }
};

}  // namespace Quillo
