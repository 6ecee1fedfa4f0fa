// Pickup effects. Coin values are truncated toward zero; values beyond the int range saturate
// rather than overflow the conversion.
#include "game_flow/CollectableManager.h"

#include <cmath>
#include <limits>

#include "game_flow/QuilloCharacter.h"
#include "game_flow/UIManager.h"

namespace Quillo {

namespace {
int CollectableManagerTruncate(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.f) return std::numeric_limits<int>::max();
    if (v <= -2147483648.f) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace

void CollectableManager::Awake() { onCollectableCollected.Add(this, &CollectableManager::OnCollectableCollected); }
void CollectableManager::OnDestroy() { onCollectableCollected.Remove(this, &CollectableManager::OnCollectableCollected); }

void CollectableManager::OnCollectableCollected(QuilloCharacter* character, CollectableEffect effect, float value) {
    if (!character) return;
    switch (effect) {
        case CollectableEffect::None: break;
        case CollectableEffect::AddCoins:
            if (character->GetCharacterType() == CharacterType::Player) CollectCoins(CollectableManagerTruncate(value));
            break;
        case CollectableEffect::IncreaseSize: IncreaseSize(character, value); break;
        case CollectableEffect::DecreaseSize: DecreaseSize(character, value); break;
    }
}

void CollectableManager::CollectCoins(int coinsAmount) { UIManager::AddCoins(coinsAmount); }
void CollectableManager::IncreaseSize(QuilloCharacter* character, float value) { character->IncreaseSize(value); }
void CollectableManager::DecreaseSize(QuilloCharacter* character, float value) { character->DecreaseSize(value); }

}  // namespace Quillo
