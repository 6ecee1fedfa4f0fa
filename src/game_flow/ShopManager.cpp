// The shop screen's registration and its way back to the menu.
#include "game_flow/ShopManager.h"

#include "game_flow/UIManager.h"

namespace Quillo {

// The latest shop wins: each reloaded scene brings its own.
void ShopManager::Awake() { instance = this; }

void ShopManager::CloseShop() {
    if (UIManager* ui = uiManager.Get()) ui->CloseShop();
}

}  // namespace Quillo
