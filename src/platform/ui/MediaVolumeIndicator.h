// The on-screen volume a phone shows when its volume keys are pressed: a speaker and a bar of
// steps, for a moment after each change. The window builds it when it simulates the device's
// volume (no sound server to follow), on an overlay canvas of its own that outlives scene loads.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {

class GameObject;
class Image;

class MediaVolumeIndicator final : public Component {
  public:
    static constexpr float kShowSeconds = 1.5f;
    static constexpr int kOverlaySortingOrder = 10000;  // over every canvas a scene makes

    // The overlay canvas with the indicator on it, hidden until the volume changes.
    static MediaVolumeIndicator* Build();

    Ref<GameObject> panel;          // shown while a change is fresh
    std::vector<Ref<Image>> steps;  // one per step of the maximum, lit up to the volume
    glm::vec4 litColor{1.f, 1.f, 1.f, 1.f};
    glm::vec4 unlitColor{1.f, 1.f, 1.f, 0.25f};

    bool isShowing() const;
    // Lights the steps for `volume` and shows the panel for kShowSeconds of real time.
    void Show(int volume);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    EventConnection changed_;
    float shownFor_ = 0.f;
};

}  // namespace engine
