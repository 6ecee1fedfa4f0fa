// Coin pickup while playing. The hits are copied first: taking a coin switches its collider
// off, which must not disturb the query's shared buffer mid-walk.
#include "scene/CoinPickup.h"

#include <vector>

#include "game_flow/UIManager.h"
#include "level/Coin.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "squad/SquadFormation.h"

namespace tumbleguard {

void CoinPickup::Update() {
    SquadFormation* formation = squad.Get();
    if (!formation || !Quillo::UIManager::IsGame()) return;
    const glm::vec3 center = formation->transform()->position() + glm::vec3(0.f, heightOffset, 0.f);
    const std::vector<engine::Collider*> hits =
        engine::Physics::OverlapSphere(center, formation->GetSquadRadius() + reach, coinMask);
    for (engine::Collider* c : hits) {
        Coin* coin = c->gameObject()->GetComponentInParent<Coin>();
        if (!coin || coin->collected()) continue;
        coin->Collect();
        Quillo::UIManager::AddCoins(coinValue);
    }
}

}  // namespace tumbleguard
