// The interface: one canvas at the 1080x1920 reference with the five state panels and the
// shop screen, laid out as LOOK.md describes, and every button wired to the game-state manager.
#include <string>

#include "core/PlayerPrefsManager.h"
#include "feedback/VibrationManager.h"
#include "game_flow/AnimatedElement.h"
#include "game_flow/SaveWarningBanner.h"
#include "game_flow/ShopManager.h"
#include "game_flow/UIAnimator.h"
#include "game_flow/UIManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/SafeInt.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FitToText.h"
#include "platform/ui/IgnoresBottomInset.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SwitchLook.h"
#include "platform/ui/Text.h"
#include "scene/Layers.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"

namespace tumbleguard {
namespace {

// The box is placed by its centre: `pos` is the offset from the anchor point to the middle of the
// box, as the half sizes in HudTopRightCorner show.
engine::Text* HudTextAt(const std::string& name, engine::Transform* parent, const std::string& text,
                        float size, glm::vec2 anchor, glm::vec2 pos, glm::vec2 box,
                        LabelTone tone = LabelTone::Light) {
    return UiLabel(UiObjectAt(name, parent, anchor, pos, box), text, size, tone);
}

// A rounded button with a label and press feedback.
engine::Button* HudPlainButton(const std::string& name, engine::Transform* parent, const std::string& label,
                               const glm::vec4& color, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    const HudLook look;
    auto* go = UiObjectAt(name, parent, anchor, pos, size);
    UiImage(go, "rounded", color, true);
    engine::Button* button = UiPressable(go);
    // An empty label creates no child at all. HudIconButton and the vibration button rely on that,
    // because they add an icon and a caption of their own.
    if (!label.empty()) UiLabel(UiStretched("Label", go->transform()), label, look.buttonTextSize);
    return button;
}

// The same with its click wired to `handler` of `target`.
template <class T>
engine::Button* HudButton(const std::string& name, engine::Transform* parent, const std::string& label,
                          const glm::vec4& color, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size, T* target,
                          void (T::*handler)()) {
    engine::Button* button = HudPlainButton(name, parent, label, color, anchor, pos, size);
    // The button keeps the raw target and method, so the target has to be alive whenever a press
    // can arrive. Here the targets are components on the same canvas as the buttons.
    button->onClick.Add(target, handler);
    return button;
}

// A small square button with an icon over a short caption (shop, settings).
template <class T>
engine::Button* HudIconButton(const std::string& name, engine::Transform* parent, const char* icon,
                              const std::string& caption, glm::vec2 pos, T* target, void (T::*handler)()) {
    const HudLook look;
    engine::Button* b = HudButton(name, parent, "", look.secondaryColor, kAnchorBottom, pos, look.smallButton,
                                  target, handler);
    auto* iconGo = UiObjectAt("Icon", b->transform(), kAnchorCenter, {0.f, look.smallButton.y * 0.12f},
                              glm::vec2(look.smallButton.y * 0.5f));
    UiImage(iconGo, icon, look.panelColor, false);
    // Dark ink on the white button, in the icon's colour.
    HudTextAt("Caption", b->transform(), caption, look.counterSize * 0.7f, kAnchorBottom,
              {0.f, look.smallButton.y * 0.18f}, {look.smallButton.x, look.counterSize}, LabelTone::Dark);
    return b;
}

// The coin pill's proportions, in shares of its height.
struct CoinPillLook {
    float icon = 0.8f;       // the coin icon's size
    float iconInset = 0.1f;  // from the pill's left end to the icon
    float textGap = 0.15f;   // between the icon and the amount
    float rightEnd = 0.35f;  // after the amount: room for the rounded end
    float minWidth = 2.4f;   // a short amount still leaves a pill, not a disc
    float maxWidth = 980.f;  // reference units: the screen's width less the margins
};

// Coin icon and amount on a dark pill, top right unless placed elsewhere. The pill's width
// follows the amount, measured on one line, growing away from `pivot`.
engine::Text* HudCoinCounter(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                             glm::vec2 pos, glm::vec2 pivot = {0.5f, 0.5f}) {
    const HudLook look;
    const CoinPillLook pill;
    const float h = look.coinChip.y;
    auto* chip = UiObject(name, parent);
    UiRect(chip, anchor, pos, look.coinChip)->pivot = pivot;
    UiImage(chip, "pill", look.chipColor, false);
    auto* icon = UiObject("CoinIcon", chip->transform());
    const float iconSize = h * pill.icon;
    UiRect(icon, {0.f, 0.5f}, {iconSize * 0.5f + h * pill.iconInset, 0.f}, glm::vec2(iconSize));
    UiImage(icon, "coin", glm::vec4(1.f), false);
    // From the icon's right to the rounded end, the full height.
    const float textLeft = h * (pill.iconInset + pill.textGap) + iconSize;
    const float textRight = h * pill.rightEnd;
    auto* amount = UiObject("Amount", chip->transform());
    auto* amountRect = amount->AddComponent<engine::RectTransform>();
    amountRect->anchorMin = {0.f, 0.f};
    amountRect->anchorMax = {1.f, 1.f};
    amountRect->pivot = {1.f, 0.5f};
    amountRect->anchoredPosition = {-textRight, 0.f};
    amountRect->sizeDelta = {-(textLeft + textRight), 0.f};
    engine::Text* label =
        UiLabel(amount, "0", look.counterSize, LabelTone::Light, engine::TextAlignment::MiddleRight);
    label->wrap = false;
    auto* fit = chip->AddComponent<engine::FitToText>();
    fit->text = label;
    fit->extraWidth = textLeft + textRight;
    fit->minWidth = h * pill.minWidth;
    fit->maxWidth = pill.maxWidth;
    return label;
}

// The right end of a pill in the top right corner (its pivot at its right end).
glm::vec2 HudTopRightCorner(float below = 0.f) {
    const HudLook look;
    return {-look.margin, -look.margin - look.coinChip.y * 0.5f - below};
}

// The end-of-level cards, from the screen's centre: the level-complete card holds the title, the
// stars, the reward and the next button, the game-over card the title, the level and the retry
// button. Opaque, so no stair label or gate of the world reads through them.
struct EndCardLook {
    glm::vec4 color{0.18f, 0.22f, 0.36f, 1.f};
    float width = 920.f;
    float bottom = -560.f;      // below the main button (at playButtonY from the bottom)
    float completeTop = 540.f;  // the ribbon sits across this edge
    float gameOverTop = 380.f;
    float completeTitleY = 330.f;
};

// A card behind the panel's other elements: its first child, so it is drawn before them.
void HudEndCard(engine::Transform* panel, float top) {
    const EndCardLook look;
    const float height = top - look.bottom;
    auto* card =
        UiObjectAt("Card", panel, kAnchorCenter, {0.f, look.bottom + height * 0.5f}, {look.width, height});
    UiImage(card, "panel", look.color, false);
}

// Only a dimmed panel gets a background image, so an undimmed one lets presses outside its own
// buttons pass through. The group is returned so that the UI manager can hold it; its visibility
// is not set here.
engine::PanelGroup* HudPanel(const std::string& name, engine::Transform* canvas, bool dimmed) {
    const HudLook look;
    auto* go = UiStretched(name, canvas);
    auto* group = go->AddComponent<engine::PanelGroup>();
    // A dimmed overlay takes the presses meant for whatever lies underneath.
    if (dimmed) UiImage(go, "rect", look.overlayColor, true);
    return group;
}

// The stored count may sit at the int limit (the game stops counting there): no wrap, no overflow.
int HudShownLevel() {
    // The stored number counts from zero: a missing key shows level 1, a stored 4 shows level 5.
    return engine::SaturatingAdd(engine::PlayerPrefs::GetInt(Quillo::PlayerPrefsManager::LEVELKEY, 0), 1);
}

void BuildMenuPanel(engine::PanelGroup* panel, Quillo::UIManager* ui) {
    const HudLook look;
    engine::Transform* p = panel->transform();
    ui->levelText =
        HudTextAt("LevelLabel", p, "Level " + std::to_string(HudShownLevel()), look.titleSize, kAnchorTop,
                  {0.f, -look.margin - look.titleSize * 1.6f}, {900.f, look.titleSize * 1.5f});
    ui->menuCoinsText = HudCoinCounter("Coins", p, kAnchorTopRight, HudTopRightCorner(), kAnchorRight);
    HudButton("PlayButton", p, "Play", look.playColor, kAnchorBottom, {0.f, look.playButtonY},
              look.mainButton, ui, &Quillo::UIManager::SetGame);
    const float rowY = look.margin + look.smallButton.y * 0.5f;
    const float rowX = look.mainButton.x * 0.5f;
    HudIconButton("ShopButton", p, "bag", "Shop", {-rowX, rowY}, ui, &Quillo::UIManager::SetShop);
    HudIconButton("SettingsButton", p, "gear", "Settings", {rowX, rowY}, ui, &Quillo::UIManager::SetSettings);
    HudIconButton("LeaderboardButton", p, "star", "Scores", {0.f, rowY}, ui,
                  &Quillo::UIManager::OpenLeaderboard);
}

engine::Slider* BuildProgressBar(engine::Transform* parent) {
    const HudLook look;
    auto* barGo = UiObject("ProgressBar", parent);
    UiRect(barGo, kAnchorTop, {0.f, -look.barTop}, {look.barWidth, look.barHeight});
    UiImage(barGo, "pill", look.barBackColor, false);
    auto* fill = UiObject("Fill", barGo->transform());
    auto* fillRect = fill->AddComponent<engine::RectTransform>();
    fillRect->Stretch();
    fillRect->anchorMax = {0.f, 1.f};
    UiImage(fill, "pill", look.barFillColor, false);
    auto* slider = barGo->AddComponent<engine::Slider>();
    slider->minValue = 0.f;
    slider->maxValue = 1.f;
    slider->interactable = false;  // shows progress; a finger on it steers, it does not seek
    slider->fillRect = fillRect;
    slider->SetValueWithoutNotify(0.f);

    const int level = HudShownLevel();
    const float end = look.barWidth * 0.5f + look.barHeight * 1.8f;
    const glm::vec2 disc(look.barHeight * 2.6f);
    const std::pair<const char*, int> ends[] = {{"LevelFrom", level},
                                                {"LevelTo", engine::SaturatingAdd(level, 1)}};
    for (int i = 0; i < 2; ++i) {
        auto* d = UiObject(ends[i].first, parent);
        UiRect(d, kAnchorTop, {i == 0 ? -end : end, -look.barTop}, disc);
        UiImage(d, "circle", look.barFillColor, false);
        UiLabel(UiStretched("Number", d->transform()), std::to_string(ends[i].second),
                look.counterSize * 0.8f);
    }
    return slider;
}

void BuildGamePanel(engine::PanelGroup* panel, Quillo::UIManager* ui) {
    const HudLook look;
    ui->progressBar = BuildProgressBar(panel->transform());
    ui->gameCoinsText = HudCoinCounter("Coins", panel->transform(), kAnchorTopRight,
                                       HudTopRightCorner(look.barTop + look.barHeight), kAnchorRight);
}

void BuildStars(engine::Transform* parent, engine::RectTransform*& container) {
    const HudLook look;
    auto* row = UiObject("Stars", parent);
    const float star = look.mainButton.y * 0.9f;
    container = UiRect(row, kAnchorCenter, {0.f, look.titleSize * 0.6f},
                       {star * static_cast<float>(look.stars), star});
    for (int i = 0; i < look.stars; ++i) {
        auto* slot = UiObject("StarSlot" + std::to_string(i), row->transform());
        const float x = (static_cast<float>(i) - static_cast<float>(look.stars - 1) * 0.5f) * star;
        UiRect(slot, kAnchorCenter, {x, i == 1 ? star * 0.2f : 0.f}, glm::vec2(star));
        UiImage(slot, "star", look.starOffColor, false);
        auto* filled = UiStretched("Star", slot->transform());
        UiImage(filled, "star", look.starOnColor, false);
    }
}

void BuildLevelCompletePanel(engine::PanelGroup* panel, Quillo::UIManager* ui) {
    const HudLook look;
    engine::Transform* p = panel->transform();
    const EndCardLook card;
    auto* animator = panel->gameObject()->AddComponent<Quillo::UIAnimator>();
    HudEndCard(p, card.completeTop);

    auto* ribbon = UiObject("Ribbon", p);
    animator->topRibbon = UiRect(ribbon, kAnchorCenter, {0.f, card.completeTop},
                                 {card.width - look.margin * 2.f, look.titleSize * 1.6f});
    UiImage(ribbon, "rounded", look.ribbonColor, false);
    UiLabel(UiStretched("Label", ribbon->transform()), "Level " + std::to_string(HudShownLevel()),
            look.titleSize * 0.8f);

    auto* title = UiObject("Title", p);
    animator->levelCompleteTextContainer =
        UiRect(title, kAnchorCenter, {0.f, card.completeTitleY}, {card.width, look.titleSize * 1.5f});
    UiLabel(UiStretched("Label", title->transform()), "Complete!", look.titleSize);

    engine::RectTransform* stars = nullptr;
    BuildStars(p, stars);
    animator->starsContainer = stars;

    // Caption and reward between the stars and the next button, clear of both.
    HudTextAt("RewardCaption", p, "Coins", look.labelSize, kAnchorCenter, {0.f, -look.titleSize * 0.95f},
              {600.f, look.labelSize * 1.4f});
    ui->levelCompleteCoinsText = HudCoinCounter("Reward", p, kAnchorCenter, {0.f, -look.titleSize * 1.85f});

    engine::Button* next =
        HudButton("NextButton", p, "Next", look.nextColor, kAnchorBottom, {0.f, look.playButtonY},
                  look.mainButton, ui, &Quillo::UIManager::NextLevelButtonCallback);
    animator->nextButton = next->gameObject()->GetComponent<engine::RectTransform>();
}

void BuildGameOverPanel(engine::PanelGroup* panel, Quillo::UIManager* ui) {
    const HudLook look;
    engine::Transform* p = panel->transform();
    HudEndCard(p, EndCardLook{}.gameOverTop);
    HudTextAt("Title", p, "Game Over", look.titleSize, kAnchorCenter, {0.f, look.titleSize * 2.f},
              {1000.f, look.titleSize * 1.5f});
    HudTextAt("Hint", p, "Level " + std::to_string(HudShownLevel()), look.labelSize, kAnchorCenter,
              {0.f, look.titleSize * 0.8f}, {800.f, look.labelSize * 1.4f});
    HudButton("RetryButton", p, "Retry", look.retryColor, kAnchorBottom, {0.f, look.playButtonY},
              look.mainButton, ui, &Quillo::UIManager::RetryButtonCallback);
}

void BuildSettingsPanel(engine::PanelGroup* panel, Quillo::UIManager* ui, HudParts& parts) {
    const HudLook look;
    auto* box = UiObjectAt("Box", panel->transform(), kAnchorCenter, {0.f, 0.f}, look.settingsBox);
    UiImage(box, "panel", look.panelColor, true);
    engine::Transform* b = box->transform();
    HudTextAt("Title", b, "Settings", look.titleSize * 0.8f, kAnchorCenter, {0.f, look.settingsTitleY},
              {800.f, look.titleSize * 1.2f});

    // Wired to the vibration manager once that exists; it colours the track, the knob follows
    // the setting it keeps.
    const SwitchRow vibration = UiSwitchRow("VibrationButton", b, "Vibration", {0.f, look.settingsVibrationY},
                                            look.vibrationOnColor, look.vibrationOffColor);
    parts.vibrationButton = vibration.button;
    parts.vibrationIcon = vibration.track;
    vibration.look->isOn = [] { return VibrationManager::CanVibrate(); };

    HudButton("CloseSettingsButton", b, "Close", look.nextColor, kAnchorCenter, {0.f, look.settingsCloseY},
              look.mainButton, ui, &Quillo::UIManager::CloseSettings);
}

// The shop screen: shown by activation, so it starts inactive and wakes on first opening.
Quillo::ShopManager* BuildShop(engine::Transform* canvas, Quillo::UIManager* ui) {
    const HudLook look;
    auto* go = UiStretched("ShopPanel", canvas);
    // Its buttons clear a banner as they stand; lifted, they would run into the skin grid.
    go->AddComponent<engine::IgnoresBottomInset>();
    UiImage(go, "rect", look.screenColor, true);
    auto* shop = go->AddComponent<Quillo::ShopManager>();
    shop->uiManager = ui;
    HudTextAt("Title", go->transform(), "Shop", look.titleSize, kAnchorTop,
              {0.f, -look.margin - look.titleSize * 1.6f}, {900.f, look.titleSize * 1.5f});
    ui->shopCoinsText =
        HudCoinCounter("Coins", go->transform(), kAnchorTopRight, HudTopRightCorner(), kAnchorRight);
    HudButton("ShopBackButton", go->transform(), "Close", look.nextColor, kAnchorBottom,
              {0.f, look.shopCloseY}, look.mainButton, shop, &Quillo::ShopManager::CloseShop);
    go->SetActive(false);
    return shop;
}

// Over everything else on the canvas, and never in the way of a press.
void BuildSaveWarning(engine::Transform* canvas) {
    const HudLook look;
    auto* holder = UiStretched("SaveWarning", canvas);
    auto* warning = holder->AddComponent<Quillo::SaveWarningBanner>();
    auto* strip = UiObjectAt("Banner", holder->transform(), kAnchorTop, {0.f, -look.warningBannerTop},
                             look.warningBanner);
    UiImage(strip, "rounded", look.warningColor, false);
    const glm::vec2 line{look.warningBanner.x - look.margin, look.warningBanner.y * 0.45f};
    HudTextAt("Title", strip->transform(), "Progress cannot be saved", look.labelSize * 0.8f, kAnchorCenter,
              {0.f, line.y * 0.5f}, line);
    engine::Text* reason = HudTextAt("Reason", strip->transform(), "", look.counterSize * 0.7f, kAnchorCenter,
                                     {0.f, -line.y * 0.55f}, line);
    reason->autoSize = true;
    reason->maxSize = look.counterSize * 0.7f;
    warning->banner = strip;
    warning->reasonText = reason;
    strip->SetActive(false);
}

}  // namespace

// The order here matters. The UI manager is created before the panels because their buttons are
// wired to it, and siblings made later are drawn over earlier ones: the overlays cover the game
// and menu panels, the shop covers those, and the save warning comes last.
HudParts BuildHud(const LevelData& data) {
    HudParts parts;
    auto* canvasGo = UiObject("Canvas", nullptr);
    canvasGo->AddComponent<engine::RectTransform>();
    auto* canvas = canvasGo->AddComponent<engine::Canvas>();
    canvas->referenceResolution = {1080.f, 1920.f};
    auto* ui = canvasGo->AddComponent<Quillo::UIManager>();
    // The caller gets the UI manager together with the vibration parts that BuildSettingsPanel
    // fills in below.
    parts.ui = ui;

    engine::Transform* root = canvasGo->transform();
    // The five panels are created before their contents, so their drawing order is fixed by these
    // lines and not by the order of the Build calls that follow.
    ui->GAME = HudPanel("GamePanel", root, false);
    ui->MENU = HudPanel("MenuPanel", root, false);
    ui->LEVELCOMPLETE = HudPanel("LevelCompletePanel", root, true);
    ui->GAMEOVER = HudPanel("GameOverPanel", root, true);
    ui->SETTINGS = HudPanel("SettingsPanel", root, true);
    BuildGamePanel(ui->GAME.Get(), ui);
    BuildMenuPanel(ui->MENU.Get(), ui);
    BuildLevelCompletePanel(ui->LEVELCOMPLETE.Get(), ui);
    BuildGameOverPanel(ui->GAMEOVER.Get(), ui);
    BuildSettingsPanel(ui->SETTINGS.Get(), ui, parts);
    ui->shopManager = BuildShop(root, ui);
    BuildSaveWarning(root);
    return parts;
}

}  // namespace tumbleguard
