// One designed level: its chunk templates in road order.
#pragma once
#include <vector>

namespace engine {
class Template;
}

namespace Quillo {

struct LevelSequence {
    std::vector<const engine::Template*> chunks;
};

}  // namespace Quillo
