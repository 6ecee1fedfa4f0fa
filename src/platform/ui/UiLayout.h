// The one walk over a canvas that drawing and hit testing share, so that what the player sees
// and what the pointer hits can never disagree: screen rectangles, group effects and clipping.
// UI elements are placed by their RectTransform, then scaled and turned (about the screen's
// normal) by their Transform's local scale and rotation about their pivot, children with them;
// local position plays no part, and a root canvas always covers the screen.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <vector>

#include "platform/ui/PanelGroup.h"
#include "platform/ui/RectTransform.h"

namespace engine {

class Canvas;
class GameObject;
class Transform;

struct UiNode {
    GameObject* object = nullptr;
    Canvas* canvas = nullptr;  // the root canvas it belongs to
    // The element's rectangle in its own frame (reference units), which its children anchor to,
    // and the frame's mapping to screen pixels: pixel = mapOffset + R(mapAngle) (mapScale * local),
    // R turning counterclockwise on screen. Scales and angles compose down the tree as products
    // and sums (exact for uniform scales; a turned child of a stretched parent is not skewed).
    Rect localRect;
    glm::vec2 mapOffset{0.f};
    glm::vec2 mapScale{1.f};
    float mapAngle = 0.f;  // radians
    Rect screenRect;       // pixels, origin bottom-left, y up; the bounds of the corners when turned
    PanelGroup::Effect group;
    bool clipped = false;
    Rect clip;  // pixels; only meaningful when clipped

    bool turned() const { return mapAngle != 0.f; }
    glm::vec2 ToScreen(glm::vec2 local) const;
    // Screen point back into the frame; only meaningful when no scale is zero.
    glm::vec2 ToLocal(glm::vec2 pixel) const;
    // The rectangle's corners on screen: bottom-left, bottom-right, top-right, top-left of the
    // local rectangle (turned with it).
    std::array<glm::vec2, 4> Corners() const;
};

class UiLayout {
  public:
    // Enabled root canvases on active objects, ascending sortingOrder, ties in creation order.
    static std::vector<Canvas*> CanvasesInDrawOrder();
    // Every active element of `canvas` in draw order: an object before its children, siblings in
    // order. Subtrees under a disabled nested canvas are left out.
    static void Collect(Canvas* canvas, std::vector<UiNode>& out);
    // The node of one element, found by walking up to its root canvas (active or not); false
    // when it is not under a canvas.
    static bool Resolve(const Transform* t, UiNode& out);

    static UiNode Root(Canvas* canvas);
    // A child's node from its parent's: anchors, then the child's local scale and turn about its
    // pivot.
    static UiNode Step(const UiNode& parent, GameObject* child);
    // `point` is inside the node's (turned) rectangle and its clip.
    static bool Contains(const UiNode& node, glm::vec2 point);

  private:
    static void CollectBelow(const UiNode& parent, std::vector<UiNode>& out);
};

}  // namespace engine
