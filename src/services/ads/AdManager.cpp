/*
 * Registers the component that wakes first and gives that registration up only when this same
 * component is destroyed.
 */
#include "services/ads/AdManager.h"

#include "platform/core/Engine.h"

namespace Nembra::OrvDigital {

void AdManager::Awake() {
    if (instance) {
        engine::Destroy(gameObject());
        return;
    }
    instance = this;
}

void AdManager::OnDestroy() {
    if (instance.Get() == this) instance = nullptr;
}

}  // namespace Nembra::OrvDigital
