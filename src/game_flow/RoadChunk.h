// A road piece template's extent along +z; the next chunk starts `length` ahead of its origin.
#pragma once
#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace Quillo {

class RoadChunk : public engine::Component {
  public:
    float length = 0.f;
    // Editor outline colour only.
    glm::vec4 gizmosColor{1.f, 1.f, 1.f, 1.f};
};

}  // namespace Quillo
