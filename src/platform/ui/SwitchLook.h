// The look of an on/off switch: a knob that slides to one end of its track or the other and a
// mark on it (a check when on, a cross when off), following a state kept elsewhere (the
// setting's own component, which also colours the track), so the look can never disagree
// with the saved value.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace engine {

class SwitchLook : public Component {
  public:
    std::function<bool()> isOn;  // the state shown; off when unset
    Ref<RectTransform> knob;
    float offX = 0.f;  // the knob's anchored x at each end
    float onX = 0.f;
    Ref<Text> mark;  // optional
    std::string onMark = "\u2713";
    std::string offMark = "\u00d7";
    glm::vec4 onMarkColor{0.f, 0.f, 0.f, 1.f};
    glm::vec4 offMarkColor{0.f, 0.f, 0.f, 1.f};
    float slideSeconds = 0.15f;

    bool ShownOn() const { return isOn && isOn(); }
    // Knob and mark at the state's end at once (the first frame), or sliding there.
    void Snap();
    void Start() override { Snap(); }
    void LateUpdate() override;

  private:
    void ShowMark(bool on);
};

}  // namespace engine
