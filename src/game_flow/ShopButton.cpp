// Locked, unlocked and selected looks of a shop item button.
#include "game_flow/ShopButton.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace Quillo {

void ShopButton::Awake() {
    FindButton();
}

// Looked up again here: the button may be added to the object after this component.
void ShopButton::Start() {
    FindButton();
}

void ShopButton::FindButton() {
    if (!thisButton) thisButton = gameObject()->GetComponent<engine::Button>();
}

void ShopButton::Lock() {
    if (engine::Image* item = itemImage.Get()) item->gameObject()->SetActive(false);
    if (engine::GameObject* mark = lockedMark.Get()) mark->SetActive(true);
    FindButton();
    if (engine::Button* b = thisButton.Get()) b->interactable = false;
}

void ShopButton::Unlock() {
    if (engine::Image* item = itemImage.Get()) item->gameObject()->SetActive(true);
    // Hidden, or it would show through the picture on the unlocked card.
    if (engine::GameObject* mark = lockedMark.Get()) mark->SetActive(false);
    FindButton();
    if (engine::Button* b = thisButton.Get()) b->interactable = true;
}

void ShopButton::SetSelected(bool state) {
    if (engine::Image* c = contour.Get()) c->gameObject()->SetActive(state);
}

}  // namespace Quillo
