// Empty a parent at once: children are detached first so its child count drops immediately,
// then destroyed at the end of the frame.
#pragma once

namespace engine {
class Transform;
}

namespace Quillo {

class TransformExtension {
  public:
    static void Clear(engine::Transform* parent);
};

}  // namespace Quillo
