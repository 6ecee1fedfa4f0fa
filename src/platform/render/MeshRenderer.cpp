// Per-renderer material instancing and the live renderer list.
#include "platform/render/MeshRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/InstanceRegistry.h"

namespace engine {

const std::vector<MeshRenderer*>& MeshRenderer::Live() {
    return InstanceRegistry<MeshRenderer>::All();
}

Material* MeshRenderer::material() {
    if (!hasInstanceMaterial()) {
        instance_ = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>("lit");
        if (sharedMaterial) instance_->name = sharedMaterial->name + " (Instance)";
        sharedMaterial = instance_;
    }
    return instance_.get();
}

MeshRenderer::~MeshRenderer() {
    Unlist();
}

void MeshRenderer::OnEnable() {
    if (!animator) animator = gameObject()->GetComponentInParent<Animator>();
    // Indexed: a crowd of thousands enables and disables its renderers every level.
    InstanceRegistry<MeshRenderer>::AddIndexed<&MeshRenderer::liveIndex_>(this);
}

void MeshRenderer::OnDisable() {
    Unlist();
}

void MeshRenderer::Unlist() {
    InstanceRegistry<MeshRenderer>::RemoveIndexed<&MeshRenderer::liveIndex_>(this);
}

}  // namespace engine
