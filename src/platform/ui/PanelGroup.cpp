// Combining nested panel groups.
#include "platform/ui/PanelGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

float PanelGroup::clampedAlpha() const { return std::isnan(alpha) ? 0.f : std::clamp(alpha, 0.f, 1.f); }

PanelGroup::Effect PanelGroup::Apply(const Effect& inherited, const GameObject* go) {
    Effect e = inherited;
    for (const auto& c : go->components()) {
        auto* g = dynamic_cast<PanelGroup*>(c.get());
        if (!g || !g->enabled()) continue;
        if (g->ignoreParentGroups) e = Effect{};
        e.alpha *= g->clampedAlpha();
        e.interactable = e.interactable && g->interactable;
        e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
    }
    return e;
}

// Outermost group first; recursion rather than a gathered chain, as buttons ask every frame.
PanelGroup::Effect PanelGroup::EffectOn(const Transform* t) {
    if (!t) return Effect{};
    return Apply(EffectOn(t->parent()), t->gameObject());
}

}  // namespace engine
