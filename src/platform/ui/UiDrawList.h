// What the renderer draws of the UI this frame: canvases in ascending sorting order, each one's
// elements in draw order, flattened into items with pixel rectangles and final colours. The
// desktop backend consumes exactly this list; headless runs can inspect it.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace engine {

class Canvas;
class Graphic;

struct UiDrawItem {
    enum class Kind { Image, Text, RawImage };
    Kind kind = Kind::Image;
    Rect rect;             // pixels, origin bottom-left, y up; before the turn
    float angle = 0.f;     // radians counterclockwise about rect's centre, glyphs and all
    glm::vec4 color{1.f};  // tint and the groups' alpha applied
    bool clipped = false;
    Rect clip;                        // pixels; only when clipped
    int sortingOrder = 0;             // of the canvas
    const Graphic* source = nullptr;  // valid while the frame's scene is unchanged

    // Image
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.f;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // RawImage: the texture shown, colour-tinted; none draws the plain colour.
    std::shared_ptr<RenderTexture> texture;

    // Text; sizes are in pixels (reference size times canvas scale times local scales).
    std::string text;
    float fontSize = 0.f;
    TextAlignment alignment = TextAlignment::MiddleCenter;
    bool bold = false;
    bool autoSize = false;
    bool wrap = true;
    float minSize = 0.f;
    float maxSize = 0.f;
    TextEffect effect = TextEffect::None;
    glm::vec4 effectColor{0.f};
    glm::vec2 effectDistance{0.f};
};

class UiDrawList {
  public:
    // Replaces `out` with this frame's items. Fully transparent items, empty texts and
    // zero-sized rectangles are left out.
    static void Build(std::vector<UiDrawItem>& out);
    static std::vector<UiDrawItem> Build() {
        std::vector<UiDrawItem> out;
        Build(out);
        return out;
    }
};

}  // namespace engine
