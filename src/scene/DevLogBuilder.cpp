// The developer log overlay, in developer mode only: its toggle in the top left corner and the
// message under it, hidden until opened.
#include "core/Devlogger.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scene/SceneBuilders.h"
#include "scene/SceneSettings.h"
#include "scene/UiParts.h"

namespace tumbleguard {

// Builds the whole overlay in one pass: canvas, button with caption, text, and last the logger,
// which is handed the finished text and caption and then receives the button's clicks. Outside
// developer mode it returns before creating any object.
void BuildDevLog() {
    if (!engine::Application::isDevMode) return;
    const DevLogLook look;
    engine::GameObject* root = UiRootCanvas("Devlogger", look.sortingOrder, true)->gameObject();

    // Positions name the element's centre, so half the button's size is added to the offsets from
    // the corner, with y negative going down. With a margin of 20 and a button 100 wide, the
    // centre lies at x 70 and the left edge at 20.
    auto* buttonGo =
        UiObjectAt("DevLogButton", root->transform(), kAnchorTopLeft,
                   {look.margin + look.button.x * 0.5f, -look.top - look.button.y * 0.5f}, look.button);
    engine::Button* button = UiPressable(buttonGo, UiImage(buttonGo, "rounded", look.buttonColor, true));
    engine::Text* caption =
        UiLabel(UiStretched("Caption", buttonGo->transform()), Devlogger::kOpenCaption, look.captionSize);

    auto* textGo = UiObjectAt(
        "DevLogText", root->transform(), kAnchorTopLeft,
        {look.margin + look.text.x * 0.5f, -look.top - look.button.y - look.margin - look.text.y * 0.5f},
        look.text);
    engine::Text* text =
        UiLabel(textGo, "", look.textSize, LabelTone::Light, engine::TextAlignment::UpperLeft);
    text->bold = false;
    textGo->SetActive(false);

    auto* logger = root->AddComponent<Devlogger>();
    // Without a logger the canvas and button stay, but the click has no handler and the text stays
    // inactive.
    if (!logger) return;
    logger->msg = text;
    logger->buttonText = caption;
    button->onClick.Add(logger, &Devlogger::ToggleLogger);
}

}  // namespace tumbleguard
