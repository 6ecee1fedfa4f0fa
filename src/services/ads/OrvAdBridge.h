// The single entry point through which the game asks for an ad. It survives scene reloads;
// a copy created by a later scene removes itself.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Nembra::OrvDigital {

class OrvAdBridge : public engine::Component {
  public:
    static inline engine::Ref<OrvAdBridge> instance;

    void Awake() override;
    void OnDestroy() override;

    // A normal (interstitial-style) ad; declined when no ad provider is available.
    void LoadAdNormal();

    // Requests made so far (normal ads), shown or declined; lets the flow be observed.
    int normalRequests = 0;
};

}  // namespace Nembra::OrvDigital
