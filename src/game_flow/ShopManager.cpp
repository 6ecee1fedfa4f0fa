// The skin shop: loading the item buttons from the store, the paid roulette unlock, selection
// and preview. The roulette's state lives in members so a shop closed mid-spin can still hand
// over what was paid for.
#include "game_flow/ShopManager.h"

#include <string>

#include "core/PlayerPrefsManager.h"
#include "core/ServiceRequests.h"
#include "game_flow/ShopButton.h"
#include "game_flow/UIManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Quillo {

namespace {
// The runners' saved skin, so the shop opens on what the squad wears.
constexpr const char* kShopWornSkinKey = "LastSkin";
}  // namespace

// The latest shop wins: each reloaded scene brings its own.
void ShopManager::Awake() {
    instance = this;
    // A rewarded ad's coins ask the shop to show the new balance.
    ServiceRequests::shopOpenRequested.Add(this, &ShopManager::OpenShop);
}

// Every opening refreshes; the first one comes before Start has loaded the buttons.
void ShopManager::OnEnable() {
    OpenShop();
}

void ShopManager::Start() {
    if (engine::Text* t = rewardVideoAmountText.Get()) t->text = "+" + std::to_string(rewardAmount);
    if (engine::Text* t = unlockRandomPriceText.Get()) t->text = std::to_string(itemPrice);
    Load();
    AddListeners();
    ServiceRequests::rewardVideoWatched.Add(this, &ShopManager::OpenShop);
}

void ShopManager::Update() {
    // Unlocks for free: a progress shortcut for developer builds only.
    if (engine::Application::isDevMode && engine::Input::GetKeyDown(engine::KeyCode::A) && !unlocking)
        StartUnlock(false);
}

// Deactivation (back to the menu, a reload) ends the roulette's routine; the price is already
// paid, so the item it was showing is unlocked now rather than lost with the routine.
void ShopManager::OnDisable() {
    if (unlocking) FinishUnlock(!gameObject()->isDestroying());
}

void ShopManager::OnDestroy() {
    ServiceRequests::shopOpenRequested.Remove(this, &ShopManager::OpenShop);
    ServiceRequests::rewardVideoWatched.Remove(this, &ShopManager::OpenShop);
}

int ShopManager::itemCount() const {
    const engine::Transform* parent = buttonsParent.Get();
    return parent ? parent->childCount() : 0;
}

ShopButton* ShopManager::ButtonAt(int itemIndex) const {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(shopButtons.size())) return nullptr;
    return shopButtons[static_cast<size_t>(itemIndex)].Get();
}

void ShopManager::Load() {
    UnlockItem(0);
    const int n = itemCount();
    shopButtons.assign(static_cast<size_t>(n), nullptr);
    if (n > static_cast<int>(itemsSprites.size())) {
        engine::Log::Error(kSpritesMissing);
        return;
    }
    // Outline and preview the worn skin; an index the shop cannot select falls back to item 0.
    int worn = engine::PlayerPrefs::GetInt(kShopWornSkinKey, 0);
    if (worn < 0 || worn >= n || !IsItemUnlocked(worn)) worn = 0;
    engine::Transform* parent = buttonsParent.Get();
    for (int i = 0; i < n; ++i) {
        const bool unlocked = IsItemUnlocked(i);
        ShopButton* button = parent->GetChild(i)->gameObject()->GetComponent<ShopButton>();
        if (!button) {
            engine::Log::Error("shop item " + std::to_string(i) + " (" +
                               parent->GetChild(i)->gameObject()->name +
                               ") has no ShopButton; it stays as built");
            continue;
        }
        if (engine::Image* picture = button->itemImage.Get())
            picture->sprite = itemsSprites[static_cast<size_t>(i)];
        button->SetSelected(i == worn);
        shopButtons[static_cast<size_t>(i)] = button;
        engine::Image* background = button->containerImage.Get();
        if (unlocked) {
            button->Unlock();
            if (background) background->sprite = unlockedSprite;
        } else {
            button->Lock();
            if (background) background->sprite = lockedSprite;
        }
    }
    if (UIManager::COINS < itemPrice)
        if (engine::Button* b = unlockRandomButton.Get()) b->interactable = false;
    ShowPreview(worn);
    loaded_ = true;
}

// Each item's own button selects that item, so an inactive or extra button in the grid cannot
// shift the others onto the wrong skin.
void ShopManager::AddListeners() {
    const engine::Ref<ShopManager> self(this);
    for (int i = 0; i < static_cast<int>(shopButtons.size()); ++i) {
        ShopButton* item = ButtonAt(i);
        engine::Button* button = item ? item->thisButton.Get() : nullptr;
        if (!button) continue;
        button->onClick.Connect([self, i] {
            if (ShopManager* shop = self.Get()) shop->SelectItem(i);
        });
    }
}

void ShopManager::OpenShop() {
    engine::Log::Info("here");
    engine::Button* button = unlockRandomButton.Get();
    if (!button) return;
    button->interactable = UIManager::COINS >= itemPrice;
    if (!unlockButtonRetired_ && AllItemsUnlocked()) {
        unlockButtonRetired_ = true;
        button->gameObject()->SetActive(false);
    }
}

void ShopManager::UnlockItem() {
    if (unlocking) return;
    StartUnlock(true);
}

void ShopManager::StartUnlock(bool charge) {
    if (!isActiveAndEnabled()) return;  // a closed shop has no roulette to show
    if (charge && itemPrice < 0) {
        engine::Log::Error("shop itemPrice is negative (" + std::to_string(itemPrice) + "); no unlock sold");
        return;
    }
    // The button's flag can be stale (a click injected by code, coins spent elsewhere): never
    // spend more than the balance holds.
    if (charge && UIManager::COINS < itemPrice) {
        engine::Log::Warning("not enough coins to unlock an item: " + std::to_string(UIManager::COINS) +
                             " of " + std::to_string(itemPrice));
        OpenShop();
        return;
    }
    unlocking = true;
    StartCoroutine(UnlockRoutine(charge));
    OpenShop();
}

engine::Routine ShopManager::UnlockRoutine(bool charge) {
    unlockableItems.clear();
    for (int i = 0; i < itemCount(); ++i)
        if (!IsItemUnlocked(i)) unlockableItems.push_back(i);
    if (unlockableItems.empty()) {
        // Nothing left to win: nothing is charged.
        unlocking = false;
        co_await engine::Wait::NextFrame();
        co_return;
    }
    if (charge) UIManager::AddCoins(-itemPrice);

    float timer = 0.f;
    float switchInterval = engine::Time::deltaTime;
    float switchTimer = 0.f;
    rouletteCurrent_ = unlockableItems.front();
    Switch(rouletteCurrent_);
    // The interval grows by a frame at every switch, so the roulette visibly slows down.
    while (timer < kSuspenseSeconds) {
        const float frame = engine::Time::deltaTime;
        switchTimer += frame;
        if (switchTimer >= switchInterval) {
            switchInterval += frame;
            switchTimer = 0.f;
            const int pick = engine::Random::Range(0, static_cast<int>(unlockableItems.size()));
            rouletteCurrent_ = unlockableItems[static_cast<size_t>(pick)];
            Switch(rouletteCurrent_);
            PlaySource(randomSound);
        }
        timer += frame;
        co_await engine::Wait::NextFrame();
    }
    FinishUnlock(true);
    co_await engine::Wait::NextFrame();
}

void ShopManager::FinishUnlock(bool show) {
    const int current = rouletteCurrent_;
    rouletteCurrent_ = -1;
    if (current >= 0) {
        Switch(current);
        if (ShopButton* button = ButtonAt(current)) {
            button->Unlock();
            if (engine::Image* background = button->containerImage.Get()) background->sprite = unlockedSprite;
        }
        UnlockItem(current);
        if (show) ShowItem(current);
        PlaySource(unlockedItemSound);
    }
    unlocking = false;
    // The unlock button disappears as soon as the last item is out, not on the next opening.
    OpenShop();
}

void ShopManager::SelectItem(int itemIndex) {
    // Only unlocked items can be worn, whoever calls.
    if (itemIndex < 0 || itemIndex >= itemCount() || !IsItemUnlocked(itemIndex)) return;
    Switch(itemIndex);
    ShowItem(itemIndex);
}

void ShopManager::ShowItem(int itemIndex) {
    onItemSelected.Invoke(itemIndex);
    ShowPreview(itemIndex);
    PlaySource(randomSound);
}

void ShopManager::ShowPreview(int itemIndex) {
    engine::Transform* previews = rotatingItemParent.Get();
    if (!previews) return;
    for (int k = 0; k < previews->childCount(); ++k)
        previews->GetChild(k)->gameObject()->SetActive(k == itemIndex);
}

void ShopManager::Switch(int index) {
    for (int k = 0; k < static_cast<int>(shopButtons.size()); ++k)
        if (ShopButton* button = ButtonAt(k)) button->SetSelected(k == index);
}

void ShopManager::UnlockItem(int itemIndex) {
    PlayerPrefsManager::SetItemUnlockedState(itemIndex, 1);
}

bool ShopManager::IsItemUnlocked(int itemIndex) const {
    return PlayerPrefsManager::GetItemUnlockedState(itemIndex) == 1;
}

bool ShopManager::AllItemsUnlocked() const {
    for (int i = 0; i < itemCount(); ++i)
        if (!IsItemUnlocked(i)) return false;
    return true;
}

void ShopManager::CloseShop() {
    if (UIManager* ui = uiManager.Get()) ui->CloseShop();
}

void ShopManager::RewardVideoButtonCallback() {
    onRewardedVideoPressed.Invoke(rewardAmount);
}

void ShopManager::Add100Coins() {
    UIManager::AddCoins(100);
    OpenShop();
}

void ShopManager::RewardFreeCoins() {
    UIManager::AddCoins(3000);
    OpenShop();
}

void ShopManager::PlaySource(const engine::Ref<engine::AudioSource>& source) {
    if (engine::AudioSource* s = source.Get()) s->Play();
}

}  // namespace Quillo
