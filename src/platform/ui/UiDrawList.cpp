// Flattening the canvases into draw items.
#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiLayout.h"

namespace engine {

namespace {

// Returns false when there is nothing to draw. The item may then be half filled, so the caller has
// to drop it.
bool UiDrawListFill(UiDrawItem& item, const UiNode& node, const Graphic* g) {
    item.rect = node.screenRect;
    if (node.turned()) {
        // Drawn unturned around its centre, then turned there by the renderer.
        const glm::vec2 size = glm::abs(node.mapScale * node.localRect.size);
        // For a turned node screenRect is the box around the turned corners, so turning that again
        // would give the wrong shape. A 100 by 20 element turned a quarter has 20 by 100 bounds,
        // yet its item stays 100 by 20 plus the angle.
        item.rect = Rect{node.ToScreen(node.localRect.center()) - size * 0.5f, size};
        item.angle = node.mapAngle;
    }
    item.clipped = node.clipped;
    item.clip = node.clip;
    item.sortingOrder = node.canvas->sortingOrder;
    item.source = g;
    item.color = g->tintedColor();
    item.color.w *= node.group.alpha;
    if (!(item.color.w > 0.f)) return false;  // also drops NaN
    if (item.rect.size.x <= 0.f || item.rect.size.y <= 0.f) return false;
    if (item.clipped) {
        // Rows scrolled out of a mask are not sent at all.
        const glm::vec2 lo = glm::max(node.screenRect.min, item.clip.min);
        const glm::vec2 hi = glm::min(node.screenRect.max(), item.clip.max());
        // Partly hidden elements keep their full rectangle and carry the clip along; one that
        // merely touches the clip's edge is dropped.
        if (hi.x <= lo.x || hi.y <= lo.y) return false;
    }

    if (const auto* raw = dynamic_cast<const RawImage*>(g)) {
        item.kind = UiDrawItem::Kind::RawImage;
        item.texture = raw->texture;
        return true;
    }
    if (const auto* img = dynamic_cast<const Image*>(g)) {
        item.kind = UiDrawItem::Kind::Image;
        item.sprite = img->sprite;
        item.fillMethod = img->fillMethod;
        item.fillAmount = img->clampedFill();
        item.fillClockwise = img->fillClockwise;
        item.preserveAspect = img->preserveAspect;
        // The amount counts only with a fill method, so a plain image is drawn even at 0.
        return img->fillMethod == FillMethod::None || item.fillAmount > 0.f;
    }
    if (const auto* txt = dynamic_cast<const Text*>(g)) {
        if (txt->text.empty()) return false;
        // Text scales with the vertical scale of its frame; a flipped frame still reads upright.
        const float k = std::fabs(node.mapScale.y);
        item.kind = UiDrawItem::Kind::Text;
        item.text = txt->text;
        item.fontSize = txt->fontSize * k;
        item.alignment = txt->alignment;
        item.bold = txt->bold;
        item.autoSize = txt->autoSize;
        item.wrap = txt->wrap;
        item.minSize = txt->minSize * k;
        // Keeps the range from turning inside out: minSize 20 and maxSize 10 at scale 2 give 40
        // for both.
        item.maxSize = std::max(txt->minSize, txt->maxSize) * k;
        item.effect = txt->effect;
        item.effectColor = txt->effectColor;
        // The effect has its own colour, so it needs the group's alpha too, or an outline would
        // stay behind while its text fades.
        item.effectColor.w *= node.group.alpha;
        item.effectDistance = txt->effectDistance * glm::abs(node.mapScale);
        // An automatically sized text may have a zero fontSize, since its size comes from the
        // range above.
        return item.fontSize > 0.f || item.autoSize;
    }
    return false;  // a graphic kind the renderer does not know
}

}  // namespace

void UiDrawList::Build(std::vector<UiDrawItem>& out) {
    out.clear();
    std::vector<UiNode> nodes;
    for (Canvas* canvas : UiLayout::CanvasesInDrawOrder()) {
        nodes.clear();
        UiLayout::Collect(canvas, nodes);
        for (const UiNode& node : nodes) {
            // Skips this node alone. Its children are nodes of their own, each with its own
            // combined alpha.
            if (!(node.group.alpha > 0.f)) continue;
            for (const auto& c : node.object->components()) {
                const auto* g = dynamic_cast<const Graphic*>(c.get());
                if (!g || !g->isActiveAndEnabled()) continue;
                UiDrawItem item;
                // A fresh item for each graphic keeps fields of a refused one from leaking into
                // the next.
                if (UiDrawListFill(item, node, g)) out.push_back(std::move(item));
            }
        }
    }
}

}  // namespace engine
