// The screens that spend coins and the sound setting, built into the HUD the HUD builder made:
// the shop's skin grid, unlock button and preview, the squad upgrade on the menu and the sound
// toggle on the settings panel.
#pragma once
#include "scene/ShopData.h"

namespace engine {
class GameObject;
}

namespace Quillo {
class UIManager;
}

namespace tumbleguard {

// Needs the HUD (ui and its shop) and the squad object; call before the scene's construction
// ends, so every reference is set before any component wakes.
void BuildShopScreens(const ShopSpec& spec, Quillo::UIManager* ui, engine::GameObject* squad);

}  // namespace tumbleguard
