// Text placed in the world (gate labels, the squad's runner count), drawn by the renderer with
// the game font, optionally turned to face the camera.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };

class Text3D final : public Component {
  public:
    std::string text;
    glm::vec4 color{1.f};
    float fontSize = 1.f;  // height of a capital letter in world units
    TextAlignment alignment = TextAlignment::Center;
    bool faceCamera = true;  // billboard: ignore the object's rotation, face the viewer

    static const std::vector<Text3D*>& Live();

    void OnEnable() override;
    void OnDisable() override;
    ~Text3D() override;

  private:
};

}  // namespace engine
