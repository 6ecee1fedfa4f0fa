// The ads' building blocks from the engine's plain shapes: an element with its rectangle, a
// shape, a label readable on any colour, a pressable and the root canvas an ad lives on. The
// platform knows no content's sprite names, so only "rect", "rounded", "circle" and "pill".
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <string_view>

namespace engine {

class Button;
class Canvas;
class GameObject;
class Image;
class Text;
class Transform;

namespace adui {

inline constexpr glm::vec2 kCenter{0.5f, 0.5f};
inline constexpr glm::vec2 kTop{0.5f, 1.f};
inline constexpr glm::vec2 kBottom{0.5f, 0.f};
inline constexpr glm::vec2 kLeft{0.f, 0.5f};
inline constexpr glm::vec2 kTopLeft{0.f, 1.f};
inline constexpr glm::vec2 kTopRight{1.f, 1.f};

inline constexpr glm::vec4 kWhite{1.f, 1.f, 1.f, 1.f};
inline constexpr glm::vec4 kDarkText{0.1f, 0.12f, 0.2f, 1.f};
inline constexpr glm::vec4 kBadgeColor{1.f, 0.84f, 0.2f, 1.f};             // the "Test Ad" badge
inline constexpr glm::vec4 kCreativeBackground{0.11f, 0.44f, 0.85f, 1.f};  // for a colour that is no colour

// A root canvas of its own, kept across scene loads and out of the scene's fingerprint: ads come
// and go with the network, not with play.
Canvas* RootCanvas(const std::string& name, int sortingOrder);
// Anchored at `anchor` of its parent, `size` big, its centre `pos` from the anchor.
GameObject* Element(const std::string& name, Transform* parent, glm::vec2 anchor, glm::vec2 pos,
                    glm::vec2 size);
// Covering its parent.
GameObject* Stretched(const std::string& name, Transform* parent);
Image* Shape(GameObject* go, const char* sprite, const glm::vec4& color, bool takesPointer);
// Bold; light text gets a dark outline, so it reads on whatever colour a creative brings.
Text* Label(GameObject* go, const std::string& text, float size, const glm::vec4& color);
// A button tinting the object's own shape.
Button* Pressable(GameObject* go);

// The largest type size up to `maxSize` at which `text`, broken at spaces, fits `box`; never
// below `minSize` (an overlong text then spills rather than shrinking out of sight).
float FitWrapped(std::string_view text, float maxSize, float minSize, glm::vec2 box);

// `text` on one line at `size` within `width`: whole, or cut short with "..." when too long.
std::string FitLine(std::string_view text, float size, float width);

// What a network sent, made safe to draw: valid UTF-8 cut to `maxChars`, colours finite in 0..1.
std::string CleanText(std::string_view text, int maxChars);
glm::vec4 CleanColor(const glm::vec4& color, const glm::vec4& fallback);

}  // namespace adui
}  // namespace engine
