// Game states and the HUD. Every state operation sets its state unconditionally, so any request
// is honoured in any state; notifications go out after the panels have switched.
#include "game_flow/UIManager.h"

#include <string>

#include "core/PlayerPrefsManager.h"
#include "core/ServiceRequests.h"
#include "core/SoundPlayer.h"
#include "core/Utils.h"
#include "game_flow/ShopManager.h"
#include "platform/core/Application.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SafeInt.h"
#include "platform/input/Input.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/tween/Tween.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "squad/SquadDetection.h"

namespace Quillo {

namespace {
void UIManagerPlaySound(const char* name) {
    SoundPlayer::PlayIfAny(name, false);
}
void UIManagerRequestNormalAd() {
    ServiceRequests::normalAdRequested.Invoke();
}
// A label left unset in the scene is skipped, so callers need not check which labels exist.
void UIManagerSetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->text = text;
}
}  // namespace

void UIManager::Awake() {
    // The first manager to wake claims the instance and a later one does not replace it. The
    // balance is loaded before the labels are written, so they start from the saved coins.
    if (!instance) instance = this;
    COINS = PlayerPrefsManager::GetCoins();
    UpdateCoins();
    onCoinsChanged.Add(this, &UIManager::ShowCoinsIfInstance);
}

// Every awake manager is subscribed to the coin event, but only the one held in instance redraws
// its labels.
void UIManager::ShowCoinsIfInstance() {
    if (instance.Get() == this) UpdateCoins();
}

void UIManager::Start() {
    // SHOP has no entry here because its screen is a separate object switched by SetShopActive.
    // The array must be filled before SetMenu below, since ShowOnly hides panels through it.
    canvases = {MENU, GAME, LEVELCOMPLETE, GAMEOVER, SETTINGS};
    setMenuDelegate.Add(this, &UIManager::SetMenu);
    setGameDelegate.Add(this, &UIManager::SetGame);
    setLevelCompleteDelegate.Add(this, &UIManager::SetLevelComplete);
    setGameoverDelegate.Add(this, &UIManager::SetGameover);
    setSettingsDelegate.Add(this, &UIManager::SetSettings);
    updateProgressBarDelegate.Add(this, &UIManager::UpdateProgressBar);
    SquadDetection::OnFinishLineCrossed.Add(this, &UIManager::FadeOutRunHud);
    // Tells OnDestroy that the handlers above were added; a manager destroyed before Start has
    // none of them to remove.
    subscribed_ = true;
    SetMenu();
}

void UIManager::OnDestroy() {
    // Added in Awake rather than Start, so it is removed whatever subscribed_ says.
    onCoinsChanged.Remove(this, &UIManager::ShowCoinsIfInstance);
    if (subscribed_) {
        setMenuDelegate.Remove(this, &UIManager::SetMenu);
        setGameDelegate.Remove(this, &UIManager::SetGame);
        setLevelCompleteDelegate.Remove(this, &UIManager::SetLevelComplete);
        setGameoverDelegate.Remove(this, &UIManager::SetGameover);
        setSettingsDelegate.Remove(this, &UIManager::SetSettings);
        updateProgressBarDelegate.Remove(this, &UIManager::UpdateProgressBar);
        SquadDetection::OnFinishLineCrossed.Remove(this, &UIManager::FadeOutRunHud);
        subscribed_ = false;
    }
}

void UIManager::Update() {
    // A progress-changing shortcut: only for developer builds.
    if (engine::Application::isDevMode && engine::Input::GetKeyDown(engine::KeyCode::C)) SetLevelComplete(3);
}

// Every state but SHOP also closes the shop screen, so a request arriving while the shop is open
// (the developer shortcut, a reward) does not leave the shop covering the new panel.
void UIManager::ShowOnly(engine::PanelGroup* toShow) {
    if (engine::PanelGroup* run = GAME.Get()) engine::Tween::CancelAll(run);  // a fade must not undo this
    Utils::HideAllCGs(canvases, toShow);
    SetShopActive(false);
}

void UIManager::SetShopActive(bool active) {
    if (ShopManager* shop = shopManager.Get()) shop->gameObject()->SetActive(active);
}

void UIManager::FadeOutRunHud() {
    engine::PanelGroup* run = GAME.Get();
    if (gameState != GameState::GAME || !run) return;
    // The run is over: its progress bar and coins would sit over the stairs' labels.
    engine::Ref<engine::PanelGroup> ref(run);
    // Two fades running together would both write the alpha, so the earlier one goes first. The
    // new one starts from the current alpha: a panel already at 0.5 fades from 0.5 to 0.
    engine::Tween::CancelAll(run);
    engine::Tween::Value(run, run->alpha, 0.f, kRunHudFadeSeconds, [ref](float a) {
        // The panel is looked up again at each step, so the fade does not hold a raw pointer
        // across frames.
        if (engine::PanelGroup* p = ref.Get()) p->alpha = a;
    });
}

// The state is set before the panels switch and before onMenuSet, so a handler that reads
// gameState already sees MENU.
void UIManager::SetMenu() {
    gameState = GameState::MENU;
    ShowOnly(MENU.Get());
    onMenuSet.Invoke();
}

void UIManager::SetGame() {
    gameState = GameState::GAME;
    ShowOnly(GAME.Get());
    onGameSet.Invoke();
    // Runs after the onGameSet handlers, so a progress value set by one of them is replaced by 0.
    UpdateProgressBar(0.f);
    // The stored level counts from 0, so a stored 0 shows "Level 1". The saturating add keeps the
    // largest int from wrapping to a negative level.
    UIManagerSetText(levelText,
                     "Level " + std::to_string(engine::SaturatingAdd(PlayerPrefsManager::GetLevel(), 1)));
    UIManagerPlaySound("Play");
}

void UIManager::SetLevelComplete(int starsCount) {
    gameState = GameState::LEVELCOMPLETE;
    ShowOnly(LEVELCOMPLETE.Get());
    onLevelCompleteSet.Invoke(starsCount);
    UIManagerRequestNormalAd();
    // Read after the notification: the road manager has already saved the advanced level.
    const int score = engine::PlayerPrefs::GetInt(PlayerPrefsManager::LEVELKEY, 0);
    // The stored number goes out unchanged, without the 1 that the level label adds.
    ServiceRequests::scoreReached.Invoke(score);
}

void UIManager::SetGameover() {
    gameState = GameState::GAMEOVER;
    ShowOnly(GAMEOVER.Get());
    onGameoverSet.Invoke();
    UIManagerPlaySound("Game_Over");
    UIManagerRequestNormalAd();
}

void UIManager::SetSettings() {
    gameState = GameState::SETTINGS;
    ShowOnly(SETTINGS.Get());
    onSettingsSet.Invoke();
}

// Goes to MENU whatever state was current when settings opened, because no earlier state is
// remembered.
void UIManager::CloseSettings() {
    SetMenu();
}

void UIManager::SetShop() {
    gameState = GameState::SHOP;
    // ShowOnly cannot be used here, as it would switch the shop off. Null stands for no panel to
    // show, and unlike the other states this one raises no notification.
    Utils::HideAllCGs(canvases, nullptr);
    SetShopActive(true);
}

void UIManager::CloseShop() {
    SetShopActive(false);
    SetMenu();
}

void UIManager::OpenLeaderboard() {
    ServiceRequests::leaderboardRequested.Invoke();
}

void UIManager::NextLevelButtonCallback() {
    // The menu handlers run first, then the button's own event, and the scene load is asked for
    // last.
    SetMenu();
    onNextLevelButtonPressed.Invoke();
    engine::SceneManager::LoadScene(0);
}

void UIManager::RetryButtonCallback() {
    SetMenu();
    onRetryButtonPressed.Invoke();
    engine::SceneManager::LoadScene(0);
}

void UIManager::UpdateProgressBar(float value) {
    if (engine::Slider* s = progressBar.Get()) s->SetValue(value);
}

void UIManager::UpdateCoins() {
    const std::string text = Utils::FormatAmountString(COINS);
    UIManagerSetText(menuCoinsText, text);
    UIManagerSetText(gameCoinsText, text);
    UIManagerSetText(shopCoinsText, text);
    UIManagerSetText(levelCompleteCoinsText, text);
}

void UIManager::ResetStatics() {
    // The qualified name is needed: a plain ResetStatics() would find this method and recurse
    // without end.
    GameFlow::ResetStatics();
    instance = nullptr;
}

}  // namespace Quillo
