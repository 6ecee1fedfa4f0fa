// Emptying a parent: detach first so the count drops now, destroy at the end of the frame.
#include "game_flow/TransformExtension.h"

#include "platform/core/Engine.h"

namespace Quillo {

void TransformExtension::Clear(engine::Transform* parent) {
    if (!parent) return;
    while (parent->childCount() > 0) {
        engine::Transform* child = parent->GetChild(0);
        child->SetParent(nullptr);
        engine::Destroy(child->gameObject());
    }
}

}  // namespace Quillo
