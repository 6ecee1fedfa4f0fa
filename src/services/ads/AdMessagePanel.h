// The message shown when a requested rewarded ad cannot be delivered: the bridge activates its
// object, the player's OK closes it.
#pragma once
#include "platform/core/Component.h"

namespace Nembra::OrvDigital {

class AdMessagePanel : public engine::Component {
  public:
    void Close();
};

}  // namespace Nembra::OrvDigital
