// Pickup effects. Coin values are truncated toward zero; values beyond the int range saturate
// rather than overflow the conversion.
#include "game_flow/CollectableManager.h"

#include "game_flow/QuilloCharacter.h"
#include "game_flow/UIManager.h"
#include "platform/core/SafeInt.h"

namespace Quillo {

// Listens on the static pickup event, so BasicCollectable::Collect can report an effect without a
// reference to any manager. The handler then routes it by kind, to the UI's coin count or to the
// character's size.
void CollectableManager::Awake() {
    onCollectableCollected.Add(this, &CollectableManager::OnCollectableCollected);
}
// The event is static and outlives this component, so the subscription from Awake must be undone
// here.
void CollectableManager::OnDestroy() {
    onCollectableCollected.Remove(this, &CollectableManager::OnCollectableCollected);
}

void CollectableManager::OnCollectableCollected(QuilloCharacter* character, CollectableEffect effect,
                                                float value) {
    // Collect passes its character on unchecked, so null can arrive; the pickup is already spent
    // by then.
    if (!character) return;
    switch (effect) {
        case CollectableEffect::None:
            break;
        case CollectableEffect::AddCoins:
            // A bot still uses up the pickup but earns nothing. For the player, 2.9 pays 2 coins.
            if (character->GetCharacterType() == CharacterType::Player)
                CollectCoins(engine::SaturatingTrunc(value));
            break;
        case CollectableEffect::IncreaseSize:
            IncreaseSize(character, value);
            break;
        case CollectableEffect::DecreaseSize:
            DecreaseSize(character, value);
            break;
    }
}

void CollectableManager::CollectCoins(int coinsAmount) {
    UIManager::AddCoins(coinsAmount);
}
void CollectableManager::IncreaseSize(QuilloCharacter* character, float value) {
    character->IncreaseSize(value);
}
void CollectableManager::DecreaseSize(QuilloCharacter* character, float value) {
    character->DecreaseSize(value);
}

}  // namespace Quillo
