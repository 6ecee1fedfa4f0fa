// Sprite names the UI may use, resolved to the procedural shapes the UI shader draws. Every
// sprite is drawn by code (signed distances), so there are no image files to ship.
#pragma once
#include <string_view>

namespace engine {

enum class UiSpriteKind {
    Rect = 0,  // also every unknown name
    Rounded = 1,
    Circle = 2,  // a disc in a square, a pill in a longer rectangle
    Coin = 3,
    Star = 4,
    Gear = 5,
    Bag = 6,
    Arrow = 7,  // points right
    Pill = 8,   // fully rounded ends
};

class UiSprite {
  public:
    // Case-insensitive; "" and unknown names give Rect.
    static UiSpriteKind Resolve(std::string_view name);
    // Icons keep a square shape centred in their rectangle however it is stretched.
    static bool IsIcon(UiSpriteKind kind);
    // Corner radius in pixels for a rectangle of the given size.
    static float CornerRadius(UiSpriteKind kind, float width, float height);
};

}  // namespace engine
