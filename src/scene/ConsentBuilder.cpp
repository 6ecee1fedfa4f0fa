// The start-up pair: the consent panel over the menu (it shows itself until accepted) and the
// analytics start-up. Both are left out of the scene's fingerprint: they are not the game.
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"
#include "services/backend/ServiceSettings.h"
#include "services/consent/AnalyticsInit.h"
#include "services/consent/GDPR.h"

namespace tumbleguard {
namespace {}  // namespace

void BuildConsentPanel() {
    const ConsentPanelLook look;
    const HudLook hud;
    engine::Canvas* canvas = UiRootCanvas("ConsentPanel", look.sortingOrder, true);
    engine::GameObject* root = canvas->gameObject();
    canvas->SetEnabled(false);  // the panel shows itself when the consent is still missing

    auto* screen = UiStretched("Screen", root->transform());
    UiImage(screen, "rect", look.screenColor, true);  // the menu waits behind it
    auto* box = UiObjectAt("Box", screen->transform(), kAnchorCenter, {0.f, 0.f}, look.box);
    UiImage(box, "panel", look.boxColor, true);
    engine::Transform* b = box->transform();
    engine::Text* title = UiLabel(UiObjectAt("Title", b, kAnchorCenter, {0.f, look.titleY},
                                             {look.box.x - hud.margin, look.titleSize * 1.4f}),
                                  "", look.titleSize);
    auto* card = UiObjectAt("Card", b, kAnchorCenter, {0.f, look.cardY}, look.card);
    UiImage(card, "rounded", look.cardColor, false);
    auto* textGo = UiObjectAt("Consent", card->transform(), kAnchorCenter, {0.f, 0.f},
                              look.card - glm::vec2(2.f * look.textInset));
    engine::Text* consent =
        UiLabel(textGo, "", look.textSize, LabelTone::Dark, engine::TextAlignment::MiddleLeft);
    consent->bold = false;

    auto* okGo = UiObjectAt("ConsentOkButton", b, kAnchorCenter, {0.f, look.okY}, look.okButton);
    engine::Button* ok = UiPressable(okGo, UiImage(okGo, "rounded", look.okColor, true));
    UiLabel(UiStretched("Label", okGo->transform()), "OK", hud.buttonTextSize);

    auto* gdpr = root->AddComponent<GDPR>();
    gdpr->gameName = Nembra::OrvDigital::ServiceSettings::current.gameName;
    gdpr->titleText = title;
    gdpr->consentText = consent;
    ok->onClick.Add(gdpr, &GDPR::ClosePanel);
}

void BuildAnalyticsStartup() {
    auto* go = engine::GameObject::Create("AnalyticsInit");
    go->inStateHash = false;
    go->AddComponent<AnalyticsInit>();
}

}  // namespace tumbleguard
