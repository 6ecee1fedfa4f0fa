// Interactability as the groups above decide it, and dropping a press when switched off.
#include "platform/ui/Selectable.h"

#include "platform/ui/EventSystem.h"
#include "platform/ui/PanelGroup.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && PanelGroup::EffectOn(transform()).interactable;
}

void Selectable::OnDisable() {
    EventSystem::Forget(this);
}

}  // namespace engine
