// Squad upgrade: saved level, the menu's labels and button, and the purchase.
#include "game_flow/SquadUpgrader.h"

#include <algorithm>
#include <string>

#include "core/Haptics.h"
#include "game_flow/UIManager.h"
#include "platform/core/Log.h"
#include "platform/core/SafeInt.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "squad/SquadFormation.h"

namespace Quillo {

void SquadUpgrader::Awake() {
    LoadData();
    UIManager::onMenuSet.Add(this, &SquadUpgrader::UpdateUI);
    subscribed_ = true;
}

void SquadUpgrader::Start() {
    UpdateUI();
    ConfigureArmy();
}

void SquadUpgrader::OnDestroy() {
    if (subscribed_) UIManager::onMenuSet.Remove(this, &SquadUpgrader::UpdateUI);
    subscribed_ = false;
}

// A damaged store must not ask for a negative crowd or for billions of runners: the level reads
// within 0 and the table's length (which already shows "MAX"). The stored value is left as is.
void SquadUpgrader::LoadData() {
    const int stored = engine::PlayerPrefs::GetInt(kSquadLevelKey, 0);
    squadLevel = std::clamp(stored, 0, tableLength());
    if (stored != squadLevel)
        engine::Log::Warning("stored SquadLevel " + std::to_string(stored) + " read as " +
                             std::to_string(squadLevel));
}

void SquadUpgrader::SaveData() {
    engine::PlayerPrefs::SetInt(kSquadLevelKey, squadLevel);
}

bool SquadUpgrader::CanPurchase() const {
    // Every price the label can show is for sale; past the table the label reads "MAX".
    if (squadLevel < 0 || squadLevel >= tableLength()) return false;
    const int price = squadPrices[static_cast<size_t>(squadLevel)];
    return price >= 0 && UIManager::COINS >= price;
}

void SquadUpgrader::UpdateUI() {
    const bool priced = squadLevel >= 0 && squadLevel < tableLength();
    if (engine::Text* t = squadLevelText.Get())
        t->text = priced ? "lvl " + std::to_string(engine::SaturatingAdd(squadLevel, 1)) : "MAX";
    if (engine::Text* t = squadPriceText.Get())
        t->text = priced ? std::to_string(squadPrices[static_cast<size_t>(squadLevel)]) : "";
    if (engine::Button* b = squadButton.Get()) b->interactable = CanPurchase();
}

void SquadUpgrader::ConfigureArmy() {
    if (SquadFormation* formation = squadFormation.Get()) formation->AddInitialRunners(squadLevel);
}

void SquadUpgrader::PurchaseSquadUpgrade() {
    // The button is the designed guard; this one holds for any other caller (a stale button
    // state, a click sent by code): no price past the table, no spending beyond the balance.
    if (!CanPurchase()) {
        engine::Log::Warning("squad upgrade refused at level " + std::to_string(squadLevel) + " with " +
                             std::to_string(UIManager::COINS) + " coins");
        UpdateUI();
        return;
    }
    const int price = squadPrices[static_cast<size_t>(squadLevel)];
    engine::Log::Info("purchasing squad upgrade at price: " + std::to_string(price));
    UIManager::AddCoins(-price);
    Haptics::LightImpact();
    engine::Log::Info("old squad level: " + std::to_string(squadLevel));
    squadLevel = engine::SaturatingAdd(squadLevel, 1);
    engine::Log::Info("new squad level: " + std::to_string(squadLevel));
    SaveData();
    engine::Log::Info("saved squad data");
    UpdateUI();
    engine::Log::Info("updated ui");
    OnSquadUpgradePurchased.Invoke(squadLevel);
    engine::Log::Info("adding squad initial runner");
    if (SquadFormation* formation = squadFormation.Get()) formation->AddInitialRunners(1);
    engine::Log::Info("added squad initial runner");
}

}  // namespace Quillo
