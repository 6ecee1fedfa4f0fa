// The live 3D text list.
#include "platform/render/Text3D.h"

#include <algorithm>

#include "platform/core/InstanceRegistry.h"

namespace engine {

// Lists each enabled Text3D in a shared registry; the destructor calls OnDisable itself so a
// destroyed text is not left behind.
const std::vector<Text3D*>& Text3D::Live() {
    return InstanceRegistry<Text3D>::All();
}

void Text3D::OnEnable() {
    InstanceRegistry<Text3D>::Add(this);
}
void Text3D::OnDisable() {
    InstanceRegistry<Text3D>::Remove(this);
}
Text3D::~Text3D() {
    OnDisable();
}

}  // namespace engine
