// The level-complete screen animation: ribbon drops in, title pops, stars pop one by one,
// then the next button.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace engine {
class RectTransform;
}

namespace Quillo {

class UIAnimator : public engine::Component {
  public:
    // Scene references on the level-complete panel. Each child of starsContainer is a star
    // slot whose first child is its filled star.
    engine::Ref<engine::RectTransform> topRibbon;
    engine::Ref<engine::RectTransform> levelCompleteTextContainer;
    engine::Ref<engine::RectTransform> starsContainer;
    engine::Ref<engine::RectTransform> nextButton;

    static constexpr float kRibbonDrop = 250.f;
    static constexpr float kRibbonTime = 0.5f;
    static constexpr float kTextTime = 0.3f;
    static constexpr float kStarTime = 0.2f;
    static constexpr float kButtonTime = 0.2f;

    void Start() override;
    void OnDestroy() override;

    void StartLevelCompleteAnimation(int starsCount);

  private:
    engine::Routine Animate(int starsCount);
    bool subscribed_ = false;
    bool restKnown_ = false;
    glm::vec2 ribbonRest_{0.f};
    engine::RoutineHandle running_;
};

}  // namespace Quillo
