// Shows one of a runner's skins, drives its run / idle animation and remembers the chosen
// skin across launches ("LastSkin").
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

class RunnerSkinManager : public engine::Component {
  public:
    // Scene settings: child k of skinsParent is skin k (the shop's item k).
    engine::Ref<engine::GameObject> skinsParent;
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
    void Register();
    void Unregister();

    static inline std::vector<RunnerSkinManager*> live_;
    static inline engine::EventConnection shopConnection_;
    int liveIndex_ = -1;
    void SetAnimationState(int state);
};
