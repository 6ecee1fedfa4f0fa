// Sizes its element's width to a label: the text's width on one line plus fixed room (an icon,
// the rounded ends), within bounds, so a counter's pill grows with its digits instead of
// wrapping them. The element's anchors sit at one point (sizeDelta.x is its width), and it
// grows away from its pivot (pivot x = 1 grows leftwards).
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace engine {

class FitToText : public Component {
  public:
    Ref<Text> text;
    float extraWidth = 0.f;  // reference units beside the text
    float minWidth = 0.f;
    float maxWidth = 4096.f;

    // The width the element takes for the text it shows now.
    float FittedWidth() const;
    // Sets the width now; also done every LateUpdate when the text or its size changed.
    void Refit();

    void Start() override { Refit(); }
    void LateUpdate() override;

  private:
    std::string fittedText_;
    float fittedSize_ = -1.f;
};

}  // namespace engine
