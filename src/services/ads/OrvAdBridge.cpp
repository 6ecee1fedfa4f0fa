// Ad requests. Without a configured provider a normal request is declined quietly, as it is
// before the remote configuration has arrived.
#include "services/ads/OrvAdBridge.h"

#include "core/ServiceRequests.h"
#include "platform/core/Engine.h"

namespace Nembra::OrvDigital {

void OrvAdBridge::Awake() {
    if (instance && instance.Get() != this) {
        // One bridge per process: the copy a reloaded scene brings removes itself at once.
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
    Quillo::ServiceRequests::normalAdRequested.Add(this, &OrvAdBridge::LoadAdNormal);
}

void OrvAdBridge::OnDestroy() {
    Quillo::ServiceRequests::normalAdRequested.Remove(this, &OrvAdBridge::LoadAdNormal);
}

void OrvAdBridge::LoadAdNormal() {
    ++normalRequests;
}

}  // namespace Nembra::OrvDigital
