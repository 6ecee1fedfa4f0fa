// The interface's building blocks, in the look of SceneSettings.h's HudLook.
#include "scene/UiParts.h"

#include <utility>

#include "game_flow/AnimatedElement.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SwitchLook.h"
#include "platform/ui/UiSprite.h"
#include "scene/Layers.h"
#include "scene/SceneSettings.h"

namespace tumbleguard {
namespace {

// A settings row, in reference units: wide enough for "Vibration" beside the switch.
struct SwitchRowLook {
    // Reference units that UiSwitchRow derives the rest from. The width has to hold three
    // paddings, the caption and the track: 720 - 3 * 44 - 180 leaves 408 for the caption, so a
    // wider track or padding narrows the text.
    glm::vec2 row{720.f, 170.f};
    glm::vec2 track{180.f, 96.f};
    // Gap between knob and track edge. It is taken off twice, so it must stay under half the
    // track's height.
    float knobInset = 8.f;
    float padding = 44.f;
    float captionSize = 60.f;
    float markShare = 0.62f;  // of the knob's size
    glm::vec4 knobColor{1.f, 1.f, 1.f, 1.f};
};

}  // namespace

void RegisterUiSprites() {
    using engine::UiSpriteKind;
    // Several names may share one shape. UiSwitchRow asks for "track" and "knob" by these exact
    // strings, so a rename here must be made there too.
    const std::pair<const char*, UiSpriteKind> names[] = {
        {"panel", UiSpriteKind::Rounded}, {"button", UiSpriteKind::Rounded}, {"knob", UiSpriteKind::Circle},
        {"coin", UiSpriteKind::Coin},     {"star", UiSpriteKind::Star},      {"gear", UiSpriteKind::Gear},
        {"settings", UiSpriteKind::Gear}, {"bag", UiSpriteKind::Bag},        {"shop", UiSpriteKind::Bag},
        {"arrow", UiSpriteKind::Arrow},   {"track", UiSpriteKind::Pill},
    };
    for (const auto& [name, kind] : names) engine::UiSprite::Register(name, kind);
}

// A null parent makes a root object, as UiRootCanvas does. The layer is set on every object made
// here, children included.
engine::GameObject* UiObject(const std::string& name, engine::Transform* parent) {
    auto* go = engine::GameObject::Create(name, parent);
    go->SetLayer(layers::kUi);
    return go;
}

engine::RectTransform* UiRect(engine::GameObject* go, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Both anchors sit on one point, so sizeDelta is the rectangle's own size and does not follow
    // the parent's. UiStretched is the one for that.
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

engine::GameObject* UiObjectAt(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                               glm::vec2 pos, glm::vec2 size) {
    auto* go = UiObject(name, parent);
    UiRect(go, anchor, pos, size);
    return go;
}

engine::Canvas* UiRootCanvas(const std::string& name, int sortingOrder, bool offGameState) {
    auto* go = UiObject(name, nullptr);
    // The flag is inverted here and set on the root object only; the helpers that make children
    // leave it alone.
    go->inStateHash = !offGameState;
    go->AddComponent<engine::RectTransform>();  // a root canvas covers the window whatever it says
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

engine::GameObject* UiStretched(const std::string& name, engine::Transform* parent) {
    auto* go = UiObject(name, parent);
    go->AddComponent<engine::RectTransform>()->Stretch();
    return go;
}

engine::Image* UiImage(engine::GameObject* go, const std::string& sprite, const glm::vec4& color,
                       bool takesPointer) {
    auto* img = go->AddComponent<engine::Image>();
    img->sprite = sprite;
    img->color = color;
    img->raycastTarget = takesPointer;
    return img;
}

engine::Text* UiLabel(engine::GameObject* go, const std::string& text, float size, LabelTone tone,
                      engine::TextAlignment align) {
    const HudLook look;
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->alignment = align;
    t->bold = true;
    // The dark tone switches the effect off and leaves its colour and distance untouched.
    if (tone == LabelTone::Dark) {
        t->color = look.darkTextColor;
        t->effect = engine::TextEffect::None;
    } else {
        t->color = look.textColor;
        t->effect = engine::TextEffect::Outline;
        t->effectColor = look.outlineColor;
        t->effectDistance = look.outlineDistance;
    }
    t->raycastTarget = false;  // labels never take the press from their button
    return t;
}

engine::Button* UiPressable(engine::GameObject* go, engine::Graphic* target) {
    const HudLook look;
    auto* button = go->AddComponent<engine::Button>();
    // With no target given, the button's own targetGraphic is left as it is.
    if (target) button->targetGraphic = target;
    button->disabledColor = look.disabledTint;
    // The press animation sits on the same object as the button. No click action is attached here;
    // the caller does that through the returned button.
    go->AddComponent<Quillo::AnimatedElement>()->duration = look.pressDuration;
    return button;
}

SwitchRow UiSwitchRow(const std::string& name, engine::Transform* parent, const std::string& caption,
                      glm::vec2 pos, const glm::vec4& onColor, const glm::vec4& offColor) {
    const HudLook hud;
    const SwitchRowLook look;
    SwitchRow row;
    auto* card = UiObjectAt(name, parent, {0.5f, 0.5f}, pos, look.row);
    // The card's image is the only graphic in the row that takes the pointer. Track, knob and
    // labels refuse it, so a press anywhere lands on this button.
    row.button = UiPressable(card, UiImage(card, "rounded", hud.secondaryColor, true));
    const float captionWidth = look.row.x - look.track.x - look.padding * 3.f;
    // The position is the caption's centre: 44 + 408 / 2 = 248 from the card's left edge, so the
    // text starts one padding in.
    UiLabel(UiObjectAt("Caption", card->transform(), {0.f, 0.5f}, {look.padding + captionWidth * 0.5f, 0.f},
                       {captionWidth, look.row.y}),
            caption, look.captionSize, LabelTone::Dark, engine::TextAlignment::MiddleLeft);

    auto* track = UiObjectAt("Track", card->transform(), {1.f, 0.5f},
                             {-look.padding - look.track.x * 0.5f, 0.f}, look.track);
    // Starts in the off colour; the setting's component recolours it through row.track.
    row.track = UiImage(track, "track", offColor, false);
    // 96 - 2 * 8 = 80, which makes the mark's text 80 * 0.62 = 49.6.
    const float knobSize = look.track.y - 2.f * look.knobInset;
    auto* knob = UiObjectAt("Knob", track->transform(), {0.5f, 0.5f}, {0.f, 0.f}, glm::vec2(knobSize));
    UiImage(knob, "knob", look.knobColor, false);
    engine::Text* mark =
        UiLabel(UiStretched("Mark", knob->transform()), "", knobSize * look.markShare, LabelTone::Dark);

    row.look = card->AddComponent<engine::SwitchLook>();
    row.look->knob = knob->GetComponent<engine::RectTransform>();
    // Knob travel from the track's centre: (180 - 96) / 2 = 42. The knob's edge then reaches 42 +
    // 40 = 82 of the track's half width of 90, keeping the same inset of 8 at the ends as above
    // and below.
    row.look->onX = (look.track.x - look.track.y) * 0.5f;
    row.look->offX = -row.look->onX;
    row.look->mark = mark;
    // The mark gets the same two colours as the track, so it matches the track while showing on
    // the white knob.
    row.look->onMarkColor = onColor;
    row.look->offMarkColor = offColor;
    return row;
}

}  // namespace tumbleguard
