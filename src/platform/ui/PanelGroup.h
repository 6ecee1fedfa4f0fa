// Groups a panel's elements: fades them together, turns their interaction off, or lets the
// pointer pass through them. Groups nest; a group can cut itself off from the ones above.
#pragma once

#include <vector>

#include "platform/core/Component.h"

namespace engine {

class Transform;

class PanelGroup : public Component {
  public:
    PanelGroup();
    ~PanelGroup() override;

    float alpha = 1.f;           // 0..1, multiplies with the groups above
    bool interactable = true;    // false: no button, slider or field inside reacts
    bool blocksRaycasts = true;  // false: the pointer passes through everything inside
    bool ignoreParentGroups = false;

    // The combined effect of every enabled group on `t` and above it, as drawing and input see it.
    struct Effect {
        float alpha = 1.f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectOn(const Transform* t);
    // Folds the enabled groups of one object into the effect inherited from its parent.
    static Effect Apply(const Effect& inherited, const GameObject* go);
    // Alpha clamped into 0..1; NaN counts as invisible.
    float clampedAlpha() const;

    // Every group in existence, in creation order. A scene has a handful, and walking them is
    // cheaper than searching each ancestor's components whenever a button asks.
    static const std::vector<PanelGroup*>& All();

    // Convenience for panels that appear and vanish as a whole.
    void Show(bool visible) {
        alpha = visible ? 1.f : 0.f;
        interactable = visible;
        blocksRaycasts = visible;
    }
};

}  // namespace engine
