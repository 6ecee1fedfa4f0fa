// Layout of a UI element inside its parent's rectangle, in canvas reference units
// (origin bottom-left, y up), the way a UI designer places it.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

struct Rect {
    glm::vec2 min{0.f};
    glm::vec2 size{0.f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

class RectTransform : public Component {
  public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.f};
    glm::vec2 sizeDelta{100.f, 100.f};

    // This element's rectangle given its parent's, before the transform's scale.
    Rect RectIn(const Rect& parent) const {
        glm::vec2 a0 = parent.min + anchorMin * parent.size;
        glm::vec2 a1 = parent.min + anchorMax * parent.size;
        glm::vec2 size = (a1 - a0) + sizeDelta;
        glm::vec2 pivotAt = a0 + (a1 - a0) * pivot + anchoredPosition;
        return Rect{pivotAt - size * pivot, size};
    }

    // Fills the parent's rectangle, less `inset` on every side (reference units).
    void Stretch(glm::vec2 inset = glm::vec2(0.f)) {
        anchorMin = {0.f, 0.f};
        anchorMax = {1.f, 1.f};
        anchoredPosition = {0.f, 0.f};
        sizeDelta = -2.f * inset;
    }

    // Where this element ends up on screen, in pixels (origin bottom-left, y up), with the
    // canvas scaling and every local scale above it applied; empty when it is not under a canvas.
    Rect screenRect() const;
};

}  // namespace engine
