// One step of the bonus stairs: a coloured block carrying its multiplier label.
#pragma once
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class MeshRenderer;
class Text3D;
}  // namespace engine

class BonusStair : public engine::Component {
  public:
    // Scene settings (the stair template).
    engine::Ref<engine::MeshRenderer> stairRenderer;
    engine::Ref<engine::Text3D> bonusText;
    // Where the label stands (in the stair's frame) on a stair with no riser under its tread:
    // the first, level with the road.
    glm::vec3 treadLabelPosition{0.f};

    void Configure(const glm::vec4& stairColor, const std::string& bonusString);
    void StandLabelOnTread();
    // Draws the stair and its label, or neither; the stair's place stays the same.
    void SetShown(bool shown);
};
