// The screen rectangle of one element, for code that places things over UI (the coin flight,
// the autoplay bot clicking a button).
#include "platform/ui/RectTransform.h"

#include "platform/ui/UiLayout.h"

namespace engine {

Rect RectTransform::screenRect() const {
    UiNode node;
    return UiLayout::Resolve(transform(), node) ? node.screenRect : Rect{};
}

}  // namespace engine
