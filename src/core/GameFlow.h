// The game's state as every layer above the platform sees it: the current state, the coin
// balance and the request and notification events through which the game asks for and follows
// state changes. The game-state manager (UIManager) carries these as its own and honours the
// requests; anything else, the services included, reaches them here without knowing the HUD.
#pragma once
#include <cstdint>

#include "platform/core/Event.h"

namespace Quillo {

enum class GameState : int { MENU = 0, GAME = 1, LEVELCOMPLETE = 2, GAMEOVER = 3, SETTINGS = 4, SHOP = 5 };

class GameFlow {
  public:
    // Requests: anyone may raise them; the manager honours every one in every state.
    static inline engine::Event<> setMenuDelegate;
    static inline engine::Event<> setGameDelegate;
    static inline engine::Event<int> setLevelCompleteDelegate;  // starsCount
    static inline engine::Event<> setGameoverDelegate;
    static inline engine::Event<> setSettingsDelegate;
    static inline engine::Event<float> updateProgressBarDelegate;  // share of the road covered

    // Notifications, raised after the change.
    static inline engine::Event<> onMenuSet;
    static inline engine::Event<> onGameSet;
    static inline engine::Event<int> onLevelCompleteSet;  // starsCount
    static inline engine::Event<> onGameoverSet;
    static inline engine::Event<> onSettingsSet;
    static inline engine::Event<> onNextLevelButtonPressed;
    static inline engine::Event<> onRetryButtonPressed;
    // The balance changed; raised before it is saved, so the counters show it at once.
    static inline engine::Event<> onCoinsChanged;

    // Process-wide state; survives scene reloads.
    static inline GameState gameState = GameState::MENU;
    static inline int32_t COINS = 0;

    // The only way to change COINS; saturates at the int32 limits and saves at once.
    static void AddCoins(int amount);
    static bool IsGame() { return gameState == GameState::GAME; }
    static bool IsLevelComplete() { return gameState == GameState::LEVELCOMPLETE; }
    static bool IsGameover() { return gameState == GameState::GAMEOVER; }

    // Test support: back to a fresh process (MENU, no coins, no handlers).
    static void ResetStatics();
};

}  // namespace Quillo
