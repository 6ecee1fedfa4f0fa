// Combining nested panel groups.
#include "platform/ui/PanelGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/InstanceRegistry.h"

namespace engine {

// Folds the enabled groups on an object and its ancestors, outermost first, into one alpha and two
// flags, finding them through a registry that each group joins when constructed and leaves when
// destroyed.
float PanelGroup::clampedAlpha() const {
    return std::isnan(alpha) ? 0.f : std::clamp(alpha, 0.f, 1.f);
}

PanelGroup::PanelGroup() {
    InstanceRegistry<PanelGroup>::Add(this);
}
PanelGroup::~PanelGroup() {
    InstanceRegistry<PanelGroup>::Remove(this);
}

const std::vector<PanelGroup*>& PanelGroup::All() {
    return InstanceRegistry<PanelGroup>::All();
}

PanelGroup::Effect PanelGroup::Apply(const Effect& inherited, const GameObject* go) {
    Effect e = inherited;
    for (PanelGroup* g : All()) {
        if (g->gameObject() != go || !g->enabled()) continue;
        // Drops all that was folded so far, the ancestors' share included: with 0.5 inherited and
        // an own alpha of 0.8 the result is 0.8, not 0.4.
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
