// Combining nested panel groups.
#include "platform/ui/PanelGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"

namespace engine {

float PanelGroup::clampedAlpha() const { return std::isnan(alpha) ? 0.f : std::clamp(alpha, 0.f, 1.f); }

namespace {
// Never destroyed: groups held by the scene's statics are destroyed after it at exit.
std::vector<PanelGroup*>& PanelGroupRegistry() {
    static auto* all = new std::vector<PanelGroup*>();
    return *all;
}
}  // namespace

PanelGroup::PanelGroup() { PanelGroupRegistry().push_back(this); }

PanelGroup::~PanelGroup() {
    auto& all = PanelGroupRegistry();
    if (auto it = std::find(all.begin(), all.end(), this); it != all.end()) all.erase(it);
}

const std::vector<PanelGroup*>& PanelGroup::All() { return PanelGroupRegistry(); }

PanelGroup::Effect PanelGroup::Apply(const Effect& inherited, const GameObject* go) {
    Effect e = inherited;
    for (PanelGroup* g : PanelGroupRegistry()) {
        if (g->gameObject() != go || !g->enabled()) continue;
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
