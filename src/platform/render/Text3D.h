// Text placed in the world (gate labels, the squad's runner count), drawn by the renderer with
// the game font, optionally turned to face the camera.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

// Its own name: the UI's TextAlignment, in the same namespace, places text in a rectangle.
enum class Text3DAlignment { Left, Center, Right };

class Text3D final : public Component {
  public:
    std::string text;
    glm::vec4 color{1.f};
    float fontSize = 1.f;  // height of a capital letter in world units
    Text3DAlignment alignment = Text3DAlignment::Center;
    bool faceCamera = true;  // billboard: ignore the object's rotation, face the viewer

    static const std::vector<Text3D*>& Live();

    void OnEnable() override;
    void OnDisable() override;
    ~Text3D() override;

  private:
};

}  // namespace engine
