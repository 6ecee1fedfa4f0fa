// Sprite names the UI may use, resolved to the procedural shapes the UI shader draws. Every
// sprite is drawn by code (signed distances), so there are no image files to ship. The engine
// knows only its plain shapes by name ("rect", "rounded", "circle", "pill"); the content
// registers the names it draws with, icons included.
#pragma once
#include <string>
#include <string_view>

namespace engine {

enum class UiSpriteKind {
    Rect = 0,  // also every unknown name
    Rounded = 1,
    Circle = 2,  // a disc in a square, a pill in a longer rectangle
    Coin = 3,    // a disc with a rim and a face
    Star = 4,
    Gear = 5,
    Bag = 6,
    Arrow = 7,  // points right
    Pill = 8,   // fully rounded ends
};

class UiSprite {
  public:
    // Names are matched case-insensitively; registering a name again replaces its shape.
    static void Register(std::string_view name, UiSpriteKind kind);
    // "" and unknown names give Rect.
    static UiSpriteKind Resolve(std::string_view name);
    // Icons keep a square shape centred in their rectangle however it is stretched.
    static bool IsIcon(UiSpriteKind kind);
    // Corner radius in pixels for a rectangle of the given size.
    static float CornerRadius(UiSpriteKind kind, float width, float height);
    // Back to the engine's plain shapes only.
    static void ResetForTests();
};

}  // namespace engine
