// Layout and wiring of the shop grid, the squad upgrade card and the sound toggle, at the
// 1080x1920 reference with touch targets of at least 120 units.
#include "scene/ShopScreens.h"

#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "feedback/Audio_Manager.h"
#include "game_flow/AnimatedElement.h"
#include "game_flow/ShopButton.h"
#include "game_flow/ShopManager.h"
#include "game_flow/SoundsButton.h"
#include "game_flow/SquadUpgrader.h"
#include "game_flow/UIManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanelGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SwitchLook.h"
#include "platform/ui/Text.h"
#include "scene/Layers.h"
#include "scene/RunnerSkins.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"
#include "services/ads/RewardVideoButton.h"
#include "squad/SquadFormation.h"

namespace tumbleguard {
namespace {

struct ShopLook {
    glm::vec2 cell{220.f, 240.f};
    float gap = 30.f;
    int columns = 4;
    float gridTop = 700.f;  // below the screen's top edge
    glm::vec4 unlockedBack{1.f, 1.f, 1.f, 0.95f};
    glm::vec4 lockedTint{0.42f, 0.46f, 0.62f, 1.f};  // a locked item's card: slate, under a white "?"
    glm::vec4 outline{1.f, 0.84f, 0.2f, 1.f};
    glm::vec4 unlockColor{1.f, 0.62f, 0.18f, 1.f};
    glm::vec4 upgradeColor{0.55f, 0.35f, 0.95f, 1.f};
    glm::vec4 soundOn{0.25f, 0.78f, 0.35f, 1.f};
    glm::vec4 soundOff{0.6f, 0.6f, 0.65f, 1.f};
    float iconSize = 150.f;
    float previewSize = 220.f;
    glm::vec4 runnerBody = RunnerLook{}.squadColor;
    glm::vec4 silhouette{0.2f, 0.23f, 0.36f, 1.f};  // a locked skin's runner, dark on the slate card
};

// Searches depth first and tests root itself before its children, so with duplicate names a parent
// wins over its descendants and an earlier sibling's subtree over a later one. Returns null when
// nothing matches; root must not be null.
engine::GameObject* ShopNamed(engine::Transform* root, const std::string& name) {
    if (root->gameObject()->name == name) return root->gameObject();
    for (int i = 0; i < root->childCount(); ++i)
        if (engine::GameObject* found = ShopNamed(root->GetChild(i), name)) return found;
    return nullptr;
}

// A soft tick for the roulette and a rising two-note chime for the unlock.
std::shared_ptr<engine::AudioClip> ShopTickClip() {
    // Synthesized on the first call and shared afterwards through the static pointer. The decay
    // reaches exp(-4.5), about 0.01, by the end of the 0.05 seconds, so the clip fades out instead
    // of being cut off with a click.
    static auto clip = engine::AudioClip::Synthesize("ShopTick", 0.05f, 44100, [](float t) {
        return 0.35f * std::sin(2.f * 3.14159265f * 1400.f * t) * std::exp(-t * 90.f);
    });
    return clip;
}
std::shared_ptr<engine::AudioClip> ShopUnlockClip() {
    static auto clip = engine::AudioClip::Synthesize("ShopUnlock", 0.6f, 44100, [](float t) {
        // The decay runs on local, which restarts at 0.15 seconds: the first note has dropped to
        // about a third, exp(-1.05), when the second one enters at full level and rings out over
        // the remaining 0.45 seconds.
        const float f = t < 0.15f ? 880.f : 1318.5f;
        const float local = t < 0.15f ? t : t - 0.15f;
        return 0.3f * std::sin(2.f * 3.14159265f * f * t) * std::exp(-local * 7.f);
    });
    return clip;
}

engine::AudioSource* ShopSource(engine::Transform* parent, const char* name,
                                std::shared_ptr<engine::AudioClip> clip) {
    auto* source = engine::GameObject::Create(name, parent)->AddComponent<engine::AudioSource>();
    source->clip = std::move(clip);
    // Both clips are meant to answer an action in the shop, so they must not start by themselves
    // when the scene wakes.
    source->playOnAwake = false;
    return source;
}

// One shape of the runner icon, in tenths of the icon's size from its centre; turned shapes
// turn about their top (a limb about its shoulder or hip).
struct IconPart {
    const char* sprite;
    glm::vec2 at;
    glm::vec2 size;
    float degrees = 0.f;
    bool accent = false;  // in the skin's colour rather than the body's
};

// A runner mid-stride: head, body, the arms and legs swinging opposite ways.
constexpr IconPart kRunnerParts[] = {
    {"pill", {-1.45f, 1.0f}, {0.9f, 2.9f}, -28.f},   // back arm
    {"pill", {-0.6f, -2.1f}, {1.05f, 3.2f}, -16.f},  // back leg
    {"pill", {0.f, 0.7f}, {2.5f, 3.8f}},             // body
    {"circle", {0.f, 3.4f}, {2.6f, 2.6f}},           // head
    {"pill", {0.6f, -2.1f}, {1.05f, 3.2f}, 22.f},    // front leg
    {"pill", {1.45f, 1.0f}, {0.9f, 2.9f}, 34.f},     // front arm
};

// What each skin adds, by name, drawn over the figure (a cape first, behind it).
struct SkinIcon {
    const char* name;
    std::vector<IconPart> parts;
    bool behind = false;
};

const std::vector<SkinIcon>& SkinIcons() {
    static const std::vector<SkinIcon> icons = {
        {"Cap",
         {{"pill", {0.f, 4.25f}, {2.8f, 1.1f}, 0.f, true}, {"pill", {1.3f, 4.f}, {1.8f, 0.55f}, 0.f, true}}},
        {"Crown", {{"star", {0.f, 4.9f}, {2.2f, 2.2f}, 0.f, true}}},
        {"Horns",
         {{"pill", {-0.85f, 5.2f}, {0.55f, 1.5f}, 25.f, true},
          {"pill", {0.85f, 5.2f}, {0.55f, 1.5f}, -25.f, true}}},
        {"Cape", {{"rounded", {-0.5f, 0.9f}, {3.2f, 4.4f}, 0.f, true}}, true},
        {"Wizard",
         {{"pill", {0.f, 4.2f}, {3.3f, 0.6f}, 0.f, true}, {"rounded", {0.f, 5.3f}, {1.6f, 2.2f}, 0.f, true}}},
        {"Halo", {{"pill", {0.f, 5.25f}, {2.6f, 0.5f}, 0.f, true}}},
        {"Bunny",
         {{"pill", {-0.6f, 6.2f}, {0.7f, 2.4f}, 12.f, true},
          {"pill", {0.6f, 6.2f}, {0.7f, 2.4f}, -12.f, true}}},
    };
    return icons;
}

void AddIconParts(engine::Transform* parent, float unit, std::span<const IconPart> parts,
                  const glm::vec4& body, const glm::vec4& accent) {
    for (const IconPart& part : parts) {
        auto* go = UiObjectAt(part.sprite, parent, kAnchorCenter, part.at * unit, part.size * unit);
        if (part.degrees != 0.f) {
            // About the top end, where a limb joins the body.
            auto* rt = go->GetComponent<engine::RectTransform>();
            rt->pivot = {0.5f, 1.f};
            rt->anchoredPosition.y += part.size.y * unit * 0.5f;
            go->transform()->SetLocalEulerAngles({0.f, 0.f, part.degrees});
        }
        UiImage(go, part.sprite, part.accent ? accent : body, false);
    }
}

// The little runner wearing `skin`, drawn by the UI's own shapes in a square of `size`: every
// part in `body` (a silhouette when dark), the accessory in its colour. Its own image is clear,
// so code switching the picture's sprite changes nothing of it.
engine::Image* BuildRunnerIcon(const std::string& name, engine::Transform* parent, glm::vec2 pos, float size,
                               const RunnerSkinLook& skin, const glm::vec4& body, bool withAccent) {
    auto* root = UiObjectAt(name, parent, kAnchorCenter, pos, glm::vec2(size));
    engine::Image* image = UiImage(root, "rect", glm::vec4(0.f), false);
    // Figure and accessory reach from -3.7 to +7.4 tenths: lowered so they sit centred.
    auto* figure =
        UiObjectAt("Figure", root->transform(), kAnchorCenter, {0.f, -size * 0.18f}, glm::vec2(size));
    const float unit = size * 0.1f;
    const SkinIcon* extra = nullptr;
    for (const SkinIcon& s : SkinIcons())
        if (std::string(s.name) == skin.name) extra = &s;
    const glm::vec4 accent = withAccent ? skin.accent : body;
    if (extra && extra->behind) AddIconParts(figure->transform(), unit, extra->parts, body, accent);
    AddIconParts(figure->transform(), unit, kRunnerParts, body, accent);
    if (extra && !extra->behind) AddIconParts(figure->transform(), unit, extra->parts, body, accent);
    return image;
}

// Item i: outline, background, a dark runner with "?" for locked items, and the runner wearing
// the skin with the skin's name.
Quillo::ShopButton* BuildShopItem(engine::Transform* grid, int i, const RunnerSkinLook& skin,
                                  const ShopLook& look) {
    const int row = i / look.columns;
    const int col = i % look.columns;
    const float x = (static_cast<float>(col) - (static_cast<float>(look.columns) - 1.f) * 0.5f) *
                    (look.cell.x + look.gap);
    const float y = -(static_cast<float>(row) + 0.5f) * (look.cell.y + look.gap);
    auto* item = UiObjectAt("ShopItem" + std::to_string(i), grid, kAnchorTop, {x, y}, look.cell);
    auto* contour =
        UiObjectAt("Contour", item->transform(), kAnchorCenter, {0.f, 0.f}, look.cell + glm::vec2(20.f));
    auto* contourImage = UiImage(contour, "rounded", look.outline, false);
    auto* back = UiObjectAt("Background", item->transform(), kAnchorCenter, {0.f, 0.f}, look.cell);
    auto* background = UiImage(back, "rounded", look.unlockedBack, true);
    auto* locked = UiObjectAt("Locked", item->transform(), kAnchorCenter, {0.f, 0.f}, look.cell);
    BuildRunnerIcon("Silhouette", locked->transform(), {0.f, 10.f}, look.iconSize, skin, look.silhouette,
                    false);
    UiLabel(UiStretched("Mark", locked->transform()), "?", 110.f);
    engine::Image* pictureImage = BuildRunnerIcon("Picture", item->transform(), {0.f, 20.f}, look.iconSize,
                                                  skin, look.runnerBody, true);
    engine::GameObject* picture = pictureImage->gameObject();
    // The name sits on the item's white card: dark ink.
    UiLabel(UiObjectAt("Name", picture->transform(), kAnchorBottom, {0.f, -45.f}, {210.f, 50.f}), skin.name,
            38.f, LabelTone::Dark);
    auto* button = item->AddComponent<Quillo::ShopButton>();
    button->containerImage = background;
    button->itemImage = pictureImage;
    button->contour = contourImage;
    button->lockedMark = locked;
    button->thisButton = UiPressable(item, background);
    button->thisButton->disabledColor = look.lockedTint;  // locked items are the shop's disabled buttons
    contour->SetActive(false);
    return button;
}

// Watch a video for coins: a video icon, "Free" and the amount with a coin; the ad bridge
// credits the coins and opens the shop again when the ad completes.
void BuildFreeCoinsButton(engine::Transform* screen, Quillo::ShopManager* shop) {
    const HudLook hud;
    const AdLook look;
    auto* go =
        UiObjectAt("FreeCoinsButton", screen, kAnchorBottom, {0.f, look.freeCoinsY}, look.freeCoinsButton);
    auto* back = UiImage(go, "rounded", look.freeCoinsColor, true);
    UiPressable(go, back);
    go->AddComponent<Nembra::OrvDigital::RewardVideoButton>();
    const float left = -look.freeCoinsButton.x * 0.5f + hud.margin + look.videoIcon.x * 0.5f;
    auto* screenIcon = UiObjectAt("VideoIcon", go->transform(), kAnchorCenter, {left, 0.f}, look.videoIcon);
    UiImage(screenIcon, "rounded", look.videoIconColor, false);
    auto* play = UiObjectAt("Play", screenIcon->transform(), kAnchorCenter, {4.f, 0.f},
                            glm::vec2(look.videoIcon.y * 0.6f));
    UiImage(play, "arrow", glm::vec4(1.f), false);
    UiLabel(UiObjectAt("Label", go->transform(), kAnchorCenter, {-40.f, 0.f}, {150.f, 100.f}), "Free",
            hud.buttonTextSize * 0.8f);
    auto* coin = UiObjectAt("CoinIcon", go->transform(), kAnchorCenter, {62.f, 0.f}, {60.f, 60.f});
    UiImage(coin, "coin", glm::vec4(1.f), false);
    shop->rewardVideoAmountText =
        UiLabel(UiObjectAt("RewardAmount", go->transform(), kAnchorCenter, {180.f, 0.f}, {150.f, 90.f}), "",
                hud.counterSize * 0.8f);
}

void BuildShopScreen(const ShopSpec& spec, Quillo::ShopManager* shop, engine::Transform* sounds) {
    const HudLook hud;
    const ShopLook look;
    engine::Transform* screen = shop->transform();
    const auto& skins = RunnerSkinLooks();

    // The preview card: the selected skin, large, under the title.
    auto* previewCard = UiObjectAt("Preview", screen, kAnchorTop, {0.f, -470.f}, {680.f, 260.f});
    UiImage(previewCard, "rounded", glm::vec4(0.f, 0.f, 0.f, 0.25f), false);
    shop->rotatingItemParent = previewCard->transform();
    for (size_t k = 0; k < skins.size(); ++k) {
        engine::GameObject* p =
            BuildRunnerIcon("Preview" + std::to_string(k), previewCard->transform(), {-200.f, 0.f},
                            look.previewSize, skins[k], look.runnerBody, true)
                ->gameObject();
        UiLabel(UiObjectAt("Name", p->transform(), kAnchorCenter, {300.f, 0.f}, {380.f, 90.f}), skins[k].name,
                64.f);
        p->SetActive(k == 0);
    }

    auto* grid = UiObjectAt("ShopGrid", screen, kAnchorTop, {0.f, -look.gridTop}, {1000.f, 10.f});
    shop->buttonsParent = grid->transform();
    for (size_t k = 0; k < skins.size(); ++k) {
        BuildShopItem(grid->transform(), static_cast<int>(k), skins[k], look);
        shop->itemsSprites.push_back(skins[k].sprite);
    }
    shop->lockedSprite = "button";  // rounded like the unlocked card; the tint tells them apart
    shop->unlockedSprite = "rounded";
    shop->itemPrice = spec.itemPrice;
    shop->rewardAmount = spec.rewardAmount;

    // The unlock button: "Unlock" and the price with a coin, above the back button.
    auto* unlock = UiObjectAt("UnlockButton", screen, kAnchorBottom, {0.f, hud.shopUnlockY}, hud.mainButton);
    auto* unlockBack = UiImage(unlock, "rounded", look.unlockColor, true);
    shop->unlockRandomButton = UiPressable(unlock, unlockBack);
    UiLabel(UiObjectAt("Label", unlock->transform(), kAnchorCenter, {-90.f, 0.f}, {320.f, 120.f}), "Unlock",
            hud.buttonTextSize);
    auto* coin = UiObjectAt("CoinIcon", unlock->transform(), kAnchorCenter, {110.f, 0.f}, {70.f, 70.f});
    UiImage(coin, "coin", glm::vec4(1.f), false);
    shop->unlockRandomPriceText =
        UiLabel(UiObjectAt("Price", unlock->transform(), kAnchorCenter, {205.f, 0.f}, {130.f, 90.f}),
                std::to_string(spec.itemPrice), hud.counterSize * 0.9f);
    shop->unlockRandomButton->onClick.Add(
        shop, static_cast<void (Quillo::ShopManager::*)()>(&Quillo::ShopManager::UnlockItem));
    BuildFreeCoinsButton(screen, shop);

    shop->randomSound = ShopSource(sounds, "ShopTick", ShopTickClip());
    shop->unlockedItemSound = ShopSource(sounds, "ShopUnlock", ShopUnlockClip());
}

// The upgrade card on the menu, between the play button and the bottom row.
void BuildUpgradeCard(const ShopSpec& spec, Quillo::UIManager* ui, engine::GameObject* squad) {
    const HudLook hud;
    const ShopLook look;
    engine::Transform* menu = ui->MENU->transform();
    auto* card = UiObjectAt("UpgradeButton", menu, kAnchorBottom, {0.f, hud.upgradeCardY}, hud.upgradeCard);
    auto* back = UiImage(card, "rounded", look.upgradeColor, true);
    auto* upgrader = card->AddComponent<Quillo::SquadUpgrader>();
    upgrader->squadButton = UiPressable(card, back);
    upgrader->squadButton->onClick.Add(upgrader, &Quillo::SquadUpgrader::PurchaseSquadUpgrade);
    upgrader->squadFormation = squad->GetComponent<SquadFormation>();
    upgrader->squadPrices = spec.squadPrices;
    UiLabel(UiObjectAt("Caption", card->transform(), kAnchorCenter, {-120.f, 35.f}, {300.f, 70.f}), "Squad",
            hud.labelSize * 0.8f);
    upgrader->squadLevelText =
        UiLabel(UiObjectAt("UpgradeLevel", card->transform(), kAnchorCenter, {-120.f, -38.f}, {300.f, 70.f}),
                "", hud.counterSize);
    auto* coin = UiObjectAt("CoinIcon", card->transform(), kAnchorCenter, {70.f, 0.f}, {70.f, 70.f});
    UiImage(coin, "coin", glm::vec4(1.f), false);
    upgrader->squadPriceText =
        UiLabel(UiObjectAt("UpgradePrice", card->transform(), kAnchorCenter, {200.f, 0.f}, {170.f, 90.f}), "",
                hud.counterSize, LabelTone::Light, engine::TextAlignment::MiddleLeft);
}

// The sound toggle on the settings panel, above the vibration toggle.
void BuildSoundToggle(Quillo::UIManager* ui, engine::Transform* sounds) {
    const HudLook hud;
    const ShopLook look;
    engine::GameObject* box = ShopNamed(ui->SETTINGS->transform(), "Box");
    engine::Transform* parent = box ? box->transform() : ui->SETTINGS->transform();
    const SwitchRow row =
        UiSwitchRow("SoundToggle", parent, "Sound", {0.f, hud.settingsSoundY}, look.soundOn, look.soundOff);
    row.look->isOn = [] { return Quillo::SoundsButton::IsSoundOn(); };
    auto* toggle = row.button->gameObject()->AddComponent<Quillo::SoundsButton>();
    toggle->image = row.track;
    toggle->onColor = look.soundOn;
    toggle->offColor = look.soundOff;
    toggle->soundsParent = sounds;
    toggle->audioManager = engine::FindObjectOfType<Audio_Manager>();
    row.button->onClick.Add(toggle, &Quillo::SoundsButton::SwitchSoundState);
}

}  // namespace

// The menu and settings objects of ui must be set and squad must exist before the call. A missing
// shop manager skips the shop screen alone, while the upgrade card and the toggle are still built.
void BuildShopScreens(const ShopSpec& spec, Quillo::UIManager* ui, engine::GameObject* squad) {
    // The shop's own sounds sit under one parent, so the sound toggle silences them too.
    auto* sounds = engine::GameObject::Create("ShopSounds");
    if (Quillo::ShopManager* shop = ui->shopManager.Get()) BuildShopScreen(spec, shop, sounds->transform());
    BuildUpgradeCard(spec, ui, squad);
    BuildSoundToggle(ui, sounds->transform());
}

}  // namespace tumbleguard
