// The runner count's pill over the squad: it faces the camera, widens with the count's digits
// and shrinks away while it would cover another label on screen (a gate's, as the squad
// reaches it), coming back once that label is gone.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Camera;
class Mesh;
class MeshRenderer;
class Text3D;
class Transform;
}  // namespace engine

// A label's extent on screen, in pixels.
struct ScreenRect {
    glm::vec2 center{0.f};
    glm::vec2 half{0.f};
    bool Overlaps(const ScreenRect& other) const;
};

class CountBubble : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::Transform> pill;  // turned to the camera and scaled to show or hide
    engine::Ref<engine::MeshRenderer> pillRenderer;
    engine::Ref<engine::Text3D> label;  // the count, a child of the pill just in front of it
    float pillHeight = 1.f;             // world units
    float pillPadding = 0.f;            // beside the digits, each side
    // A character's advance in capital heights, for the width of the pill and of the labels
    // it keeps clear of.
    float charWidth = 1.f;
    float hideSeconds = 0.f;  // to shrink away or come back; 0 at once

    void LateUpdate() override;

    float shown() const { return shown_; }
    // The pill's width for a count of `characters` characters.
    float PillWidth(size_t characters) const;
    // The extent on screen of a label `width` wide and `fontSize` high at `world`; false when
    // it lies behind the camera.
    static bool LabelRect(const engine::Camera& camera, const glm::vec3& world, float fontSize, float width,
                          ScreenRect& out);

  private:
    void FaceCamera(const engine::Camera& camera);
    void FitWidth();
    bool CoversAnotherLabel(const engine::Camera& camera) const;
    void Show(float target);

    float shown_ = 1.f;
    float labelAlpha_ = -1.f;  // the count's own opacity, taken the first frame
    size_t characters_ = 0;
    std::vector<std::shared_ptr<engine::Mesh>> meshes_;  // by character count
};
