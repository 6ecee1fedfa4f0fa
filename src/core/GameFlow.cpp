/*
 * Credits coins to the shared static balance, announcing and saving the result, and puts the
 * static state and events back to their start.
 */
#include "core/GameFlow.h"

#include <string>

#include "core/PlayerPrefsManager.h"
#include "core/ServiceRequests.h"
#include "platform/core/Log.h"
#include "platform/core/SafeInt.h"

namespace Quillo {

void GameFlow::AddCoins(int amount) {
    engine::Log::Info("adding coins: " + std::to_string(amount));
    // Saturate: a huge reward must not wrap the balance negative.
    COINS = engine::SaturatingAdd(COINS, amount);
    onCoinsChanged.Invoke();
    // Reads COINS after the handlers ran, so a change they make is saved too.
    PlayerPrefsManager::SaveCoins(COINS);
}

void GameFlow::ResetStatics() {
    gameState = GameState::MENU;
    // Set directly: no handler is told and SaveCoins is not called.
    COINS = 0;
    for (auto* e : {&setMenuDelegate, &setGameDelegate, &setGameoverDelegate, &setSettingsDelegate,
                    &onMenuSet, &onGameSet, &onGameoverSet, &onSettingsSet, &onNextLevelButtonPressed,
                    &onRetryButtonPressed, &onCoinsChanged})
        e->Clear();
    // Cleared separately because the list above needs pointers of one type.
    setLevelCompleteDelegate.Clear();
    onLevelCompleteSet.Clear();
    updateProgressBarDelegate.Clear();
    ServiceRequests::ResetStatics();
}

}  // namespace Quillo
