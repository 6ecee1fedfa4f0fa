// The skin shop screen: item buttons for unlocked skins, a paid random unlock that runs a
// three-second roulette over the locked skins, the selection every runner follows and a
// rotating preview of it.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace engine {
class AudioSource;
class Button;
class Text;
class Transform;
}  // namespace engine

namespace Quillo {

class ShopButton;
class UIManager;

class ShopManager : public engine::Component {
  public:
    static inline engine::Ref<ShopManager> instance;
    // Raised whenever an item is shown as selected; every runner's skin follows it.
    static inline engine::Event<int> onItemSelected;          // itemIndex
    static inline engine::Event<int> onRewardedVideoPressed;  // amount

    // Scene settings. Child i of buttonsParent is item i's button, sprite i its picture,
    // child i of rotatingItemParent its preview.
    engine::Ref<UIManager> uiManager;
    engine::Ref<engine::Transform> buttonsParent;
    std::vector<std::string> itemsSprites;
    int itemPrice = 0;
    engine::Ref<engine::Button> unlockRandomButton;
    engine::Ref<engine::Text> unlockRandomPriceText;
    engine::Ref<engine::Transform> rotatingItemParent;
    std::string lockedSprite;
    std::string unlockedSprite;
    engine::Ref<engine::AudioSource> randomSound;        // optional
    engine::Ref<engine::AudioSource> unlockedItemSound;  // optional
    int rewardAmount = 0;
    engine::Ref<engine::Text> rewardVideoAmountText;

    // Built when the shop loads, one per item.
    std::vector<engine::Ref<ShopButton>> shopButtons;
    bool unlocking = false;
    // Scratch list of the locked items the roulette runs over.
    std::vector<int> unlockableItems;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    void OpenShop();
    void UnlockItem();
    void SelectItem(int itemIndex);
    void ShowItem(int itemIndex);
    void Switch(int index);
    void UnlockItem(int itemIndex);
    bool IsItemUnlocked(int itemIndex) const;
    bool AllItemsUnlocked() const;
    void CloseShop();
    void RewardVideoButtonCallback();
    void Add100Coins();
    void RewardFreeCoins();

    int itemCount() const;
    // The item the roulette shows now (the one it will unlock if it ends now); -1 when idle.
    int rouletteItem() const { return unlocking ? rouletteCurrent_ : -1; }

    static constexpr float kSuspenseSeconds = 3.f;
    static constexpr const char* kSpritesMissing =
        "Not enough Sprites added to the itemsSprites Array, configuration Impossible";

  private:
    void Load();
    void AddListeners();
    // charge is false only for the developer shortcut.
    void StartUnlock(bool charge);
    engine::Routine UnlockRoutine(bool charge);
    void FinishUnlock(bool show);
    void ShowPreview(int itemIndex);
    void SetUnlockedLook(int itemIndex);
    ShopButton* ButtonAt(int itemIndex) const;
    static void PlaySource(const engine::Ref<engine::AudioSource>& source);

    bool loaded_ = false;
    bool unlockButtonRetired_ = false;
    int rouletteCurrent_ = -1;
};

}  // namespace Quillo
