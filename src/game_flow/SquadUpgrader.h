// The squad upgrade on the menu: spends coins on a larger starting crowd. Each purchase adds one
// runner at once and one more standing runner at the start of every later level.
#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class SquadFormation;

namespace Quillo {

class SquadUpgrader : public engine::Component {
  public:
    // Raised after each purchase with the new squad level.
    static inline engine::Event<int> OnSquadUpgradePurchased;

    // Scene settings.
    engine::Ref<SquadFormation> squadFormation;
    engine::Ref<engine::Text> squadLevelText;
    engine::Ref<engine::Text> squadPriceText;
    engine::Ref<engine::Button> squadButton;
    // Entry k is the price of the upgrade from level k to level k + 1.
    std::vector<int> squadPrices;

    // Upgrades bought so far.
    int squadLevel = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void LoadData();
    void SaveData();
    void UpdateUI();
    void ConfigureArmy();
    void PurchaseSquadUpgrade();

    // True when the button may sell the next level with the current balance.
    bool CanPurchase() const;

    static constexpr const char* kSquadLevelKey = "SquadLevel";

  private:
    int tableLength() const { return static_cast<int>(squadPrices.size()); }
    bool subscribed_ = false;
};

}  // namespace Quillo
