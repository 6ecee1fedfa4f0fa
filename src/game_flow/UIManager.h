// The game-state hub: current state, coin balance, the HUD panels and labels, and the request
// and notification events through which the rest of the game asks for and follows state changes.
#pragma once
#include <array>
#include <cstdint>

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

enum class GameState : int { MENU = 0, GAME = 1, LEVELCOMPLETE = 2, GAMEOVER = 3, SETTINGS = 4, SHOP = 5 };
enum class Orientation : int { Portrait = 0, Landscape = 1 };

class UIManager : public engine::Component {
public:
    // Requests: anyone may raise them; the manager honours every one in every state.
    static inline engine::Event<> setMenuDelegate;
    static inline engine::Event<> setGameDelegate;
    static inline engine::Event<int> setLevelCompleteDelegate;  // starsCount
    static inline engine::Event<> setGameoverDelegate;
    static inline engine::Event<> setSettingsDelegate;
    static inline engine::Event<float> updateProgressBarDelegate;  // share of the road covered

    // Notifications, raised after the change.
    static inline engine::Event<> onMenuSet;
    static inline engine::Event<> onGameSet;
    static inline engine::Event<int> onLevelCompleteSet;  // starsCount
    static inline engine::Event<> onGameoverSet;
    static inline engine::Event<> onSettingsSet;
    static inline engine::Event<> onNextLevelButtonPressed;
    static inline engine::Event<> onRetryButtonPressed;

    // Process-wide state; survives scene reloads.
    static inline GameState gameState = GameState::MENU;
    static inline int32_t COINS = 0;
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

    // The only way to change COINS; saturates at the int32 limits and saves at once.
    static void AddCoins(int amount);
    static bool IsGame() { return gameState == GameState::GAME; }
    static bool IsLevelComplete() { return gameState == GameState::LEVELCOMPLETE; }
    static bool IsGameover() { return gameState == GameState::GAMEOVER; }

    // Test support: back to a fresh process (MENU, no coins, no instance, no handlers).
    static void ResetStatics();

private:
    void ShowOnly(engine::PanelGroup* toShow);
    void SetShopActive(bool active);
    bool subscribed_ = false;
};

}  // namespace Quillo
