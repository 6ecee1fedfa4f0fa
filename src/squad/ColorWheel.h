// A wheel of six colour sectors on the screen; key T spins it and the sector it stops on
// becomes the squad colour.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {
class Transform;
}

class ColorWheel : public engine::Component {
  public:
    static inline engine::Event<glm::vec4> OnColorSelected;

    // Scene settings: colors[k] is the sector shown after five turns plus k * 60 degrees.
    std::vector<glm::vec4> colors;
    engine::Ref<engine::Transform> colorWheel;
    bool isTurning = false;

    void Update() override;
    void Turn();
    void FinishedTurning(int colorIndex);

    static constexpr int kSectors = 6;
    static constexpr float kBaseTurnDegrees = 1800.f;
    static constexpr float kSectorDegrees = 60.f;
    static constexpr float kTurnSeconds = 2.f;
};
