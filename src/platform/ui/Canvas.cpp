// Canvas scaling: reference units to pixels for the current screen.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/InstanceRegistry.h"
#include "platform/input/Input.h"

namespace engine {

// Maps reference units to screen pixels and finds the canvas at the root of a tree. Construction
// and destruction keep the registry behind All() up to date. scaleFactor() reads the screen size
// afresh on each call, sizeInUnits() divides that size by it, and layoutArea() takes the bottom
// inset, shared by all canvases, off the result.
Canvas::Canvas() {
    InstanceRegistry<Canvas>::Add(this);
}
Canvas::~Canvas() {
    InstanceRegistry<Canvas>::Remove(this);
}

const std::vector<Canvas*>& Canvas::All() {
    return InstanceRegistry<Canvas>::All();
}

float Canvas::scaleFactor() const {
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    // A zero or broken reference size must not turn every rectangle into NaN or infinity.
    const bool refOk = std::isfinite(referenceResolution.x) && std::isfinite(referenceResolution.y) &&
                       referenceResolution.x > 0.f && referenceResolution.y > 0.f;
    if (!refOk) return 1.f;
    const float sx = w / referenceResolution.x;
    const float sy = h / referenceResolution.y;
    switch (match) {
        case ScaleMatch::Width:
            return sx;
        case ScaleMatch::Height:
            return sy;
        case ScaleMatch::Expand:
            // With the 1080x1920 reference on a 1080x2400 screen, sx is 1 and sy 1.25; taking 1
            // keeps the full width visible and makes the canvas 2400 units tall.
            return std::min(sx, sy);
    }
    return sy;
}

glm::vec2 Canvas::sizeInUnits() const {
    return glm::vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) /
           scaleFactor();
}

void Canvas::SetBottomInset(float pixels, int belowOrder) {
    insetPixels_ = std::isfinite(pixels) ? std::max(pixels, 0.f) : 0.f;
    insetBelowOrder_ = belowOrder;
}

Canvas::LayoutArea Canvas::layoutArea() const {
    const glm::vec2 size = sizeInUnits();
    // The order test is strict: a canvas exactly at insetBelowOrder_ keeps the full screen.
    if (insetPixels_ <= 0.f || sortingOrder >= insetBelowOrder_) return {glm::vec2(0.f), size};
    // Never more than half the screen: a layout squeezed to nothing helps nobody.
    const float inset = std::min(insetPixels_ / scaleFactor(), size.y * 0.5f);
    return {glm::vec2(0.f, inset), glm::vec2(size.x, size.y - inset)};
}

Canvas* Canvas::RootOf(const Transform* t) {
    Canvas* found = nullptr;
    for (; t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

bool Canvas::isRootCanvas() const {
    // Starts from the parent because RootOf would count this canvas itself; without a parent it
    // gets null, which makes this a root.
    const Transform* p = transform() ? transform()->parent() : nullptr;
    return RootOf(p) == nullptr;
}

}  // namespace engine
