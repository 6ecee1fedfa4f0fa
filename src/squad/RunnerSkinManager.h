// Shows one of a runner's skins, drives its run / idle animation and remembers the chosen
// skin across launches ("LastSkin").
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class Animator;
class GameObject;
class MeshRenderer;
class Transform;
}  // namespace engine

class RunnerSkinManager : public engine::Component {
  public:
    // Makes skin `skin` (inactive) under `skinsParent` and appends its renderers to `renderers`.
    using SkinBuilder = engine::GameObject* (*)(engine::Transform* skinsParent, int skin,
                                                std::vector<engine::Ref<engine::MeshRenderer>>& renderers);

    // Scene settings. Skin k is the shop's item k. The children skinsParent has when the skins
    // are first looked at are skins 0, 1, …; with a builder the others, up to builtSkinLimit,
    // are made when first shown, so a crowd pays for the skin it wears, not for all of them.
    engine::Ref<engine::GameObject> skinsParent;
    SkinBuilder buildSkin = nullptr;
    int builtSkinLimit = 0;
    // Hidden at death; element 0 gives the runner's colour whichever skin is shown.
    std::vector<engine::Ref<engine::MeshRenderer>> skinsRenderers;
    int currentSkinIndex = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // An index that names no skin shows skin 0, so an old or damaged save cannot hide the runner.
    void SetSkin(int skinIndex);
    void StartRunning();
    void StopRunning();
    void DisableRenderer();
    glm::vec4 GetColor() const;
    int GetSkinIndex() const { return ValidSkin(currentSkinIndex); }

    void SaveData();
    void LoadData();

    int skinCount() const;

    static constexpr const char* kSkinKey = "LastSkin";

    // Live skin managers: the shop's selection reaches all of them through one subscription,
    // so creating or destroying a runner costs the same in a crowd of ten or ten thousand.
    static size_t liveCount() { return live_.size(); }
    static void OnShopItemSelected(int itemIndex);

  private:
    int ValidSkin(int skinIndex) const;
    // Skin k's object, made first when `build` is set and it has a builder; null if not there.
    engine::GameObject* Skin(int skinIndex, bool build);
    std::vector<engine::Ref<engine::GameObject>>& Skins();
    void Register();
    void Unregister();

    static inline std::vector<RunnerSkinManager*> live_;
    static inline engine::EventConnection shopConnection_;
    int liveIndex_ = -1;
    bool skinsListed_ = false;
    bool renderersHidden_ = false;
    std::vector<engine::Ref<engine::GameObject>> skins_;
    // Each skin's animator once found: a gate's new runners all start running in one frame.
    std::vector<engine::Ref<engine::Animator>> animators_;
    void SetAnimationState(int state);
};
