// The ad player's overlay, the ad bridge's message and the ads settings object. The player and
// the bridge live for the whole process with their own canvases, so they are built by the first
// scene only; later scenes bring just the per-scene AdManager.
#include <memory>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"
#include "services/ads/AdManager.h"
#include "services/ads/AdMessagePanel.h"
#include "services/ads/OrvAdBridge.h"
#include "services/ads/OrvAdmobManager.h"
#include "services/ads/Vo_AdPlay.h"
#include "services/backend/ServiceSettings.h"

namespace tumbleguard {
namespace {

engine::Text* Label(engine::Transform* parent, const std::string& name, const std::string& text, float size,
                    glm::vec2 anchor, glm::vec2 pos, glm::vec2 box) {
    return UiLabel(UiObjectAt(name, parent, anchor, pos, box), text, size);
}

// What an audio ad shows: there is no picture, so a card says what is playing.
void BuildAudioCard(engine::Transform* audioSource) {
    const AdLook look;
    const HudLook hud;
    auto* card = UiObjectAt("AudioCard", audioSource, kAnchorCenter, {0.f, 0.f}, look.audioCard);
    UiImage(card, "rounded", look.audioCardColor, false);
    auto* note = UiObjectAt("Icon", card->transform(), kAnchorCenter, {0.f, 70.f}, {150.f, 150.f});
    UiImage(note, "arrow", hud.barFillColor, false);
    Label(card->transform(), "Caption", "Audio ad playing", hud.labelSize, kAnchorCenter, {0.f, -110.f},
          {look.audioCard.x - hud.margin, hud.labelSize * 1.4f});
}

// The overlay panel: black behind the video, the "Ad" badge, seconds left and the progress bar
// (a direct child, so the player finds the panel as the bar's parent).
engine::GameObject* BuildOverlay(engine::Transform* canvas, Nembra::OrvDigital::Vo_AdPlay* player) {
    const AdLook look;
    const HudLook hud;
    auto* overlay = UiStretched("AdOverlay", canvas);
    UiImage(overlay, "rect", look.backColor, true);  // takes every press meant for the game below
    engine::Transform* o = overlay->transform();

    auto* badge = UiObjectAt("Badge", o, kAnchorTopLeft,
                             {hud.margin + look.badge.x * 0.5f, -hud.margin - look.badge.y}, look.badge);
    UiImage(badge, "rounded", look.badgeColor, false);
    UiLabel(UiStretched("Label", badge->transform()), "Ad", hud.counterSize, LabelTone::Dark);

    auto* counter =
        UiObjectAt("Counter", o, kAnchorTopRight,
                   {-hud.margin - look.counter.x * 0.5f, -hud.margin - look.counter.y}, look.counter);
    UiImage(counter, "circle", look.counterColor, false);
    player->seconds = UiLabel(UiStretched("Seconds", counter->transform()), "", hud.counterSize);

    auto* barBack = UiObjectAt("ProgressBack", o, kAnchorBottom, {0.f, look.barBottom}, look.bar);
    UiImage(barBack, "track", look.barBack, false);
    auto* bar = UiObjectAt("Progress", o, kAnchorBottom, {0.f, look.barBottom}, look.bar);
    engine::Image* fill = UiImage(bar, "track", look.barFill, false);
    fill->fillMethod = engine::FillMethod::Horizontal;
    player->progress = fill;
    player->progressFill = true;

    // The sources sit beside the overlay, not in it: the overlay goes a second before the end
    // and the ad plays on through that second. Each holds what it shows (the picture, the audio
    // card), so that shows exactly while it plays.
    auto* videoGo = UiStretched("AdVideoSource", canvas);
    auto* video = videoGo->AddComponent<engine::VideoPlayer>();
    video->playOnAwake = true;
    player->adVideoSource = video;
    player->aV_RT = std::make_shared<engine::RenderTexture>();
    auto* picture = UiObjectAt("AdVideo", videoGo->transform(), kAnchorCenter, {0.f, 0.f}, {0.f, 0.f});
    picture->AddComponent<engine::RawImage>()->texture = player->aV_RT;
    player->aV_TL = picture->GetComponent<engine::RectTransform>();
    videoGo->SetActive(false);

    auto* audioGo = UiStretched("AdAudioSource", canvas);
    auto* audio = audioGo->AddComponent<engine::AudioSource>();
    audio->playOnAwake = true;
    player->adAudioSource = audio;
    BuildAudioCard(audioGo->transform());
    audioGo->SetActive(false);
    return overlay;
}

// Shown while the ad waits for the device's volume to come up.
void BuildLowVolumeWarning(engine::Transform* canvas, Nembra::OrvDigital::Vo_AdPlay* player) {
    const AdLook look;
    const HudLook hud;
    auto* card = UiObjectAt("LowVolumeWarning", canvas, kAnchorCenter, {0.f, 0.f}, look.warningCard);
    UiImage(card, "rounded", look.warningColor, false);
    const glm::vec2 line{look.warningCard.x - hud.margin, hud.labelSize * 1.3f};
    Label(card->transform(), "Title", "Turn the volume up", hud.labelSize, kAnchorCenter, {0.f, 60.f}, line);
    Label(card->transform(), "Body", "The ad goes on when you can hear it", hud.counterSize * 0.75f,
          kAnchorCenter, {0.f, -60.f}, line);
    player->LowVolumeWarning = card;
    card->SetActive(false);
}

// The formats manager the player adds once the configuration picks the ads SDK, with the
// settings file's ad unit ids (its own defaults where the settings name none).
void InstallFormatsManager() {
    using namespace Nembra::OrvDigital;
    AdmobFormats::factory = [](engine::GameObject& go) -> AdmobFormats* {
        auto* manager = go.AddComponent<OrvAdmobManager>();
        const AdUnitIds& ids = ServiceSettings::current.adUnits;
        if (!ids.banner.empty()) manager->ID_BannerAd = ids.banner;
        if (!ids.interstitial.empty()) manager->ID_InterstitialAd = ids.interstitial;
        if (!ids.rewarded.empty()) manager->ID_RewardedAd = ids.rewarded;
        if (!ids.appOpen.empty()) manager->ID_AppOpenAd = ids.appOpen;
        return manager;
    };
}

void BuildAdPlayer() {
    const AdLook look;
    InstallFormatsManager();
    // Ads come and go with the network, not with play: out of the scene's fingerprint.
    engine::GameObject* go = UiRootCanvas("AdPlayer", look.overlayOrder, true)->gameObject();
    auto* player = go->AddComponent<Nembra::OrvDigital::Vo_AdPlay>();
    BuildOverlay(go->transform(), player);
    BuildLowVolumeWarning(go->transform(), player);
}

// The message a rewarded request shows when no ad can be delivered, with its OK button.
void BuildAdBridge() {
    const AdLook look;
    const HudLook hud;
    engine::GameObject* go = UiRootCanvas("AdBridge", look.overlayOrder + 1, true)->gameObject();
    auto* bridge = go->AddComponent<Nembra::OrvDigital::OrvAdBridge>();

    auto* message = UiStretched("AdMessage", go->transform());
    UiImage(message, "rect", hud.overlayColor, true);
    auto* panel = message->AddComponent<Nembra::OrvDigital::AdMessagePanel>();
    auto* card = UiObjectAt("Card", message->transform(), kAnchorCenter, {0.f, 0.f}, look.messageCard);
    UiImage(card, "rounded", hud.panelColor, true);
    const glm::vec2 line{look.messageCard.x - hud.margin, hud.labelSize * 1.3f};
    Label(card->transform(), "Title", "No video right now", hud.labelSize, kAnchorTop, {0.f, -110.f}, line);
    Label(card->transform(), "Body", "Please try again later", hud.counterSize * 0.8f, kAnchorTop,
          {0.f, -220.f}, line);
    auto* ok = UiObjectAt("AdMessageOkButton", card->transform(), kAnchorBottom, {0.f, 130.f},
                          hud.mainButton * 0.8f);
    UiImage(ok, "rounded", hud.nextColor, true);
    UiPressable(ok)->onClick.Add(panel, &Nembra::OrvDigital::AdMessagePanel::Close);
    UiLabel(UiStretched("Label", ok->transform()), "OK", hud.buttonTextSize);
    bridge->displaymessage = message;
    message->SetActive(false);
}

}  // namespace

void BuildAds() {
    if (!Nembra::OrvDigital::Vo_AdPlay::instance) BuildAdPlayer();
    if (!Nembra::OrvDigital::OrvAdBridge::instance) BuildAdBridge();
    auto* settings = engine::GameObject::Create("AdManager");
    settings->inStateHash = false;
    settings->AddComponent<Nembra::OrvDigital::AdManager>();
}

}  // namespace tumbleguard
