// The skin shop screen; for now its selection event and its place as the object that the
// game-state manager shows and hides.
#pragma once
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace Quillo {

class UIManager;

class ShopManager : public engine::Component {
public:
    static inline engine::Ref<ShopManager> instance;
    // Raised whenever an item is shown as selected; every runner's skin follows it.
    static inline engine::Event<int> onItemSelected;  // itemIndex
    static inline engine::Event<int> onRewardedVideoPressed;  // amount

    engine::Ref<UIManager> uiManager;

    void Awake() override;
    void CloseShop();
};

}  // namespace Quillo
