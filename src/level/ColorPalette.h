// A designer's list of colours, shared by the scene objects that use it.
#pragma once
#include <glm/glm.hpp>
#include <vector>

class ColorPalette {
  public:
    std::vector<glm::vec4> colors;
};
