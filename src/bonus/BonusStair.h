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

    void Configure(const glm::vec4& stairColor, const std::string& bonusString);
};
