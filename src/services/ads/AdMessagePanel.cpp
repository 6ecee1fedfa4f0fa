/*
 * Hides the message by deactivating its object, leaving it there to be activated again.
 */
#include "services/ads/AdMessagePanel.h"

#include "platform/core/GameObject.h"

namespace Nembra::OrvDigital {

void AdMessagePanel::Close() {
    gameObject()->SetActive(false);
}

}  // namespace Nembra::OrvDigital
