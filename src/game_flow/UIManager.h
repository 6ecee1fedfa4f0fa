// The game-state hub: current state, coin balance, the HUD panels and labels, and the request
// and notification events through which the rest of the game asks for and follows state changes.
#pragma once
#include <array>
#include <cstdint>

#include "core/GameFlow.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class PanelGroup;
class Text;
class Slider;
}  // namespace engine

namespace Quillo {

class ShopManager;

enum class Orientation : int { Portrait = 0, Landscape = 1 };

// The HUD over the game's state: the state, coins and events live in GameFlow, which this
// manager carries as its own (so UIManager::COINS and UIManager::IsGame() read as before).
class UIManager : public engine::Component, public GameFlow {
  public:
    static inline engine::Ref<UIManager> instance;

    // Scene settings.
    Orientation orientation = Orientation::Portrait;
    engine::Ref<engine::PanelGroup> MENU;
    engine::Ref<engine::PanelGroup> GAME;
    engine::Ref<engine::PanelGroup> LEVELCOMPLETE;
    engine::Ref<engine::PanelGroup> GAMEOVER;
    engine::Ref<engine::PanelGroup> SETTINGS;
    engine::Ref<ShopManager> shopManager;
    engine::Ref<engine::Text> menuCoinsText;
    engine::Ref<engine::Text> gameCoinsText;
    engine::Ref<engine::Text> shopCoinsText;
    engine::Ref<engine::Text> levelCompleteCoinsText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::Slider> progressBar;

    // Built when started, in state order.
    std::array<engine::Ref<engine::PanelGroup>, 5> canvases{};

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void SetMenu();
    void SetGame();
    void SetLevelComplete(int starsCount);
    void SetGameover();
    void SetSettings();
    void CloseSettings();
    void SetShop();
    void CloseShop();
    void OpenLeaderboard();
    void NextLevelButtonCallback();
    void RetryButtonCallback();
    void UpdateProgressBar(float value);
    void UpdateCoins();
    // At the finish line, the run's HUD fades away for the climb; the next state's panel returns.
    void FadeOutRunHud();
    static constexpr float kRunHudFadeSeconds = 0.4f;

    // Test support: back to a fresh process (MENU, no coins, no instance, no handlers).
    static void ResetStatics();

  private:
    void ShowOnly(engine::PanelGroup* toShow);
    void SetShopActive(bool active);
    void ShowCoinsIfInstance();
    bool subscribed_ = false;
};

}  // namespace Quillo
