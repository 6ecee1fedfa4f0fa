// The interface's building blocks shared by the HUD and the shop screens: an object on the UI
// layer with its rectangle, an image, a label in the game's type and a pressable.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/ui/Text.h"

namespace engine {
class Button;
class Canvas;
class SwitchLook;
class GameObject;
class Graphic;
class Image;
class RectTransform;
class Transform;
}  // namespace engine

namespace tumbleguard {

// Anchor points in a parent's rectangle, from (0, 0) at its bottom left to (1, 1) at its top right.
inline constexpr glm::vec2 kAnchorCenter{0.5f, 0.5f};
inline constexpr glm::vec2 kAnchorTop{0.5f, 1.f};
inline constexpr glm::vec2 kAnchorBottom{0.5f, 0.f};
inline constexpr glm::vec2 kAnchorLeft{0.f, 0.5f};
inline constexpr glm::vec2 kAnchorRight{1.f, 0.5f};
inline constexpr glm::vec2 kAnchorTopLeft{0.f, 1.f};
inline constexpr glm::vec2 kAnchorTopRight{1.f, 1.f};

// Light labels (white with a dark outline) read on the world, the dark panels and the coloured
// buttons; dark ones on the white buttons and cards.
enum class LabelTone { Light, Dark };

// The sprite names the interface draws with, given their shapes; before any UI is drawn.
void RegisterUiSprites();

engine::GameObject* UiObject(const std::string& name, engine::Transform* parent);
engine::RectTransform* UiRect(engine::GameObject* go, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size);
// Both at once: an object anchored at `anchor`, `size` big, `pos` from the anchor.
engine::GameObject* UiObjectAt(const std::string& name, engine::Transform* parent, glm::vec2 anchor,
                               glm::vec2 pos, glm::vec2 size);
// A root canvas of its own over the screen, drawn and hit in `sortingOrder`. An overlay that is
// not the game (offGameState) stays out of the scene's fingerprint.
engine::Canvas* UiRootCanvas(const std::string& name, int sortingOrder, bool offGameState);
// An object covering its parent.
engine::GameObject* UiStretched(const std::string& name, engine::Transform* parent);
engine::Image* UiImage(engine::GameObject* go, const std::string& sprite, const glm::vec4& color,
                       bool takesPointer);
engine::Text* UiLabel(engine::GameObject* go, const std::string& text, float size,
                      LabelTone tone = LabelTone::Light,
                      engine::TextAlignment align = engine::TextAlignment::MiddleCenter);
// A button tinting `target` (its own graphic when null), with the press animation; a disabled
// one stays opaque and darker, so its label still reads.
engine::Button* UiPressable(engine::GameObject* go, engine::Graphic* target = nullptr);

// A settings row: a white card with its caption on the left and an on/off switch on the right,
// the whole card pressable. The setting's component colours `track` (its on and off colours)
// and `look->isOn` tells the knob which end to show.
struct SwitchRow {
    engine::Button* button = nullptr;
    engine::Image* track = nullptr;
    engine::SwitchLook* look = nullptr;
};
SwitchRow UiSwitchRow(const std::string& name, engine::Transform* parent, const std::string& caption,
                      glm::vec2 pos, const glm::vec4& onColor, const glm::vec4& offColor);

}  // namespace tumbleguard
