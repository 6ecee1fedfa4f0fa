// Edit-time layout tool: places copies of one template under itself on a grid or a circle.
// In a running game it switches itself off as it starts.
#pragma once
#include "platform/core/Component.h"

namespace engine {
class Template;
}

namespace Quillo {

enum class PlacementMode : int { Grid = 0, Circle = 1 };

class ObjectPlacer : public engine::Component {
  public:
    const engine::Template* objectToPlace = nullptr;
    PlacementMode mode = PlacementMode::Grid;
    int columns = 3;
    int rows = 3;
    float spacing = 1.f;
    int circleCount = 8;
    float circleRadius = 3.f;

    void Start() override;
    // The editor's button: replaces the children by a fresh layout.
    void Place();
};

}  // namespace Quillo
