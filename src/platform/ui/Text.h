// A label: UTF-8 text in the game's font, sized in reference units so it scales with the canvas.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/ui/Graphic.h"

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// Text keeps readable on any background with a dark outline or a drop shadow.
enum class TextEffect { None, Outline, Shadow };

class Text : public Graphic {
  public:
    std::string text;
    float fontSize = 48.f;  // reference units
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = true;
    // Shrink (or grow) between minSize and maxSize so the text fits its rectangle.
    bool autoSize = false;
    // Break lines at spaces to fit the rectangle's width; a counter ("9 999 999") keeps one line.
    bool wrap = true;
    float minSize = 10.f;
    float maxSize = 96.f;
    TextEffect effect = TextEffect::Outline;
    glm::vec4 effectColor{0.f, 0.f, 0.f, 0.5f};
    glm::vec2 effectDistance{2.f, -2.f};  // reference units; outline thickness or shadow offset

    // 0..2 left to right and 0..2 top to bottom, for the renderer's placement.
    int horizontalIndex() const { return static_cast<int>(alignment) % 3; }
    int verticalIndex() const { return static_cast<int>(alignment) / 3; }
};

}  // namespace engine
