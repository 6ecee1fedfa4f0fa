// Per-renderer material instancing and the live renderer list.
#include "platform/render/MeshRenderer.h"

#include "platform/core/GameObject.h"

namespace engine {

namespace {
// Never destroyed: components still alive at process exit unlist themselves from it.
std::vector<MeshRenderer*>& MeshRendererLiveList() {
    static auto* list = new std::vector<MeshRenderer*>();
    return *list;
}
}  // namespace

const std::vector<MeshRenderer*>& MeshRenderer::Live() {
    return MeshRendererLiveList();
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
    if (liveIndex_ >= 0) return;
    liveIndex_ = static_cast<int>(MeshRendererLiveList().size());
    MeshRendererLiveList().push_back(this);
}

void MeshRenderer::OnDisable() {
    Unlist();
}

void MeshRenderer::Unlist() {
    if (liveIndex_ < 0) return;
    // Swap-remove keeps enabling and disabling O(1) for crowds of thousands.
    MeshRenderer* last = MeshRendererLiveList().back();
    MeshRendererLiveList()[static_cast<size_t>(liveIndex_)] = last;
    last->liveIndex_ = liveIndex_;
    MeshRendererLiveList().pop_back();
    liveIndex_ = -1;
}

}  // namespace engine
