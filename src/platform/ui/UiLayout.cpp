// Layout walk: anchors and pivots in reference units, local scales and turns about pivots, then
// pixels.
#include "platform/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/IgnoresBottomInset.h"
#include "platform/ui/RectMask.h"

namespace engine {

namespace {

// Maps a rectangle through pixel = offset + scale * local; a negative scale flips it, so the
// result is put back into min/size form.
Rect UiLayoutMapRect(const Rect& r, glm::vec2 offset, glm::vec2 scale) {
    const glm::vec2 a = offset + scale * r.min;
    const glm::vec2 b = offset + scale * r.max();
    const glm::vec2 lo = glm::min(a, b);
    return Rect{lo, glm::max(a, b) - lo};
}

glm::vec2 UiLayoutTurn(glm::vec2 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// The turn about the screen's normal: where the rotation sends the x axis, seen in the screen
// plane. A flip about x or y leaves it at 0, like a UI designer expects.
float UiLayoutAngleOf(const Transform* t) {
    const glm::quat& q = t->localRotation();
    if (q.x == 0.f && q.y == 0.f && q.z == 0.f) return 0.f;
    const glm::vec3 x = q * glm::vec3(1.f, 0.f, 0.f);
    if (std::fabs(x.x) < 1e-6f && std::fabs(x.y) < 1e-6f) return 0.f;  // x turned onto the normal
    return std::atan2(x.y, x.x);
}

Rect UiLayoutBounds(const std::array<glm::vec2, 4>& corners) {
    glm::vec2 lo = corners[0], hi = corners[0];
    for (const glm::vec2& c : corners) {
        lo = glm::min(lo, c);
        hi = glm::max(hi, c);
    }
    return Rect{lo, hi - lo};
}

Rect UiLayoutIntersect(const Rect& a, const Rect& b) {
    const glm::vec2 lo = glm::max(a.min, b.min);
    const glm::vec2 hi = glm::min(a.max(), b.max());
    return Rect{lo, glm::max(hi - lo, glm::vec2(0.f))};
}

}  // namespace

glm::vec2 UiNode::ToScreen(glm::vec2 local) const {
    const glm::vec2 scaled = mapScale * local;
    return mapOffset + (turned() ? UiLayoutTurn(scaled, mapAngle) : scaled);
}

glm::vec2 UiNode::ToLocal(glm::vec2 pixel) const {
    const glm::vec2 d = pixel - mapOffset;
    return (turned() ? UiLayoutTurn(d, -mapAngle) : d) / mapScale;
}

std::array<glm::vec2, 4> UiNode::Corners() const {
    const glm::vec2 lo = localRect.min, hi = localRect.max();
    return {ToScreen(lo), ToScreen({hi.x, lo.y}), ToScreen(hi), ToScreen({lo.x, hi.y})};
}

std::vector<Canvas*> UiLayout::CanvasesInDrawOrder() {
    std::vector<Canvas*> out;
    for (Canvas* c : Canvas::All())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

UiNode UiLayout::Root(Canvas* canvas) {
    UiNode n;
    n.object = canvas->gameObject();
    n.canvas = canvas;
    // A screen-space canvas covers the window (less a bottom inset below an overlay strip)
    // whatever its own rect transform says.
    const Canvas::LayoutArea area = canvas->layoutArea();
    n.localRect = Rect{area.min, area.size};
    n.mapScale = glm::vec2(canvas->scaleFactor());
    n.screenRect = UiLayoutMapRect(n.localRect, n.mapOffset, n.mapScale);
    n.group = PanelGroup::Apply(PanelGroup::Effect{}, n.object);
    if (n.object->GetComponent<RectMask>()) {
        n.clipped = true;
        n.clip = n.screenRect;
    }
    return n;
}

UiNode UiLayout::Step(const UiNode& parent, GameObject* child) {
    UiNode n;
    n.object = child;
    n.canvas = parent.canvas;
    const RectTransform* rt = child->GetComponent<RectTransform>();
    // A screen straight under its canvas may take the whole screen, bottom inset or not.
    Rect base = parent.localRect;
    if (parent.canvas && parent.object == parent.canvas->gameObject() &&
        child->GetComponent<IgnoresBottomInset>())
        base = Rect{glm::vec2(0.f), parent.canvas->sizeInUnits()};
    // A plain object inside a canvas just passes its parent's rectangle on.
    const Rect r = rt ? rt->RectIn(base) : base;
    const glm::vec2 pivot = rt ? rt->pivot : glm::vec2(0.5f);
    const glm::vec2 pivotAt = r.min + r.size * pivot;
    const glm::vec2 s = glm::vec2(child->transform()->localScale());
    n.localRect = r;
    n.mapScale = parent.mapScale * s;
    n.mapAngle = parent.mapAngle + UiLayoutAngleOf(child->transform());
    if (!n.turned() && !parent.turned()) {
        n.mapOffset = parent.mapOffset + parent.mapScale * pivotAt * (glm::vec2(1.f) - s);
        n.screenRect = UiLayoutMapRect(r, n.mapOffset, n.mapScale);
    } else {
        // The pivot stays where the parent's frame puts it; the rest turns and scales about it.
        const glm::vec2 pivotPixel = parent.ToScreen(pivotAt);
        n.mapOffset = pivotPixel - UiLayoutTurn(n.mapScale * pivotAt, n.mapAngle);
        n.screenRect = UiLayoutBounds(n.Corners());
    }
    n.group = PanelGroup::Apply(parent.group, child);
    n.clipped = parent.clipped;
    n.clip = parent.clip;
    if (const RectMask* m = child->GetComponent<RectMask>(); m && m->enabled()) {
        n.clip = n.clipped ? UiLayoutIntersect(n.clip, n.screenRect) : n.screenRect;
        n.clipped = true;
    }
    return n;
}

bool UiLayout::Contains(const UiNode& node, glm::vec2 point) {
    // A panel scaled down to nothing (about to scale in) must not catch the pointer.
    if (node.screenRect.size.x <= 0.f || node.screenRect.size.y <= 0.f) return false;
    if (!node.screenRect.Contains(point)) return false;
    if (node.clipped && !node.clip.Contains(point)) return false;
    // A turned element takes only what lies inside its own turned rectangle, not its bounds.
    if (!node.turned()) return true;
    if (node.mapScale.x == 0.f || node.mapScale.y == 0.f) return false;
    return node.localRect.Contains(node.ToLocal(point));
}

void UiLayout::Collect(Canvas* canvas, std::vector<UiNode>& out) {
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    out.push_back(Root(canvas));
    CollectBelow(out.back(), out);
}

void UiLayout::CollectBelow(const UiNode& parent, std::vector<UiNode>& out) {
    // `parent` may live in `out`, which grows below: copy what the children need first.
    const UiNode p = parent;
    for (Transform* ct : p.object->transform()->children()) {
        GameObject* child = ct->gameObject();
        if (!child->activeInHierarchy() || child->isDestroying()) continue;
        if (const Canvas* nested = child->GetComponent<Canvas>(); nested && !nested->enabled()) continue;
        out.push_back(Step(p, child));
        CollectBelow(out.back(), out);
    }
}

bool UiLayout::Resolve(const Transform* t, UiNode& out) {
    if (!t) return false;
    Canvas* root = Canvas::RootOf(t);
    if (!root) return false;
    std::vector<GameObject*> chain;
    for (const Transform* at = t; at && at != root->transform(); at = at->parent())
        chain.push_back(at->gameObject());
    UiNode n = Root(root);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) n = Step(n, *it);
    out = n;
    return true;
}

}  // namespace engine
