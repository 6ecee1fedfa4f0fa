// Draws a mesh with a material at its object's transform. Renderers sharing a mesh and a
// material family are drawn as one instanced batch (see RenderWorld).
#pragma once
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Animator.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace engine {

class MeshRenderer final : public Component {
  public:
    std::shared_ptr<Mesh> mesh;
    // The material drawn. Shared between renderers until material() is called; after that it
    // is this renderer's own copy.
    std::shared_ptr<Material> sharedMaterial;
    // Poses this mesh (a runner's limbs). When unset, the nearest Animator on this object or
    // its parents is taken as the renderer is enabled.
    Ref<Animator> animator;

    // This renderer's own copy of its material, made on first call (and again if
    // sharedMaterial has been replaced since), so recolouring one renderer leaves the others
    // alone. With no material at all it makes a fresh "lit" one.
    Material* material();
    bool hasInstanceMaterial() const { return instance_ && instance_ == sharedMaterial; }

    // Enabled renderers on active objects, for the frame collector.
    static const std::vector<MeshRenderer*>& Live();

    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Unlist();

    std::shared_ptr<Material> instance_;
    int liveIndex_ = -1;
};

}  // namespace engine
