// The data-processing consent panel: shown over the menu on every run until its OK button is
// pressed once; the acceptance is the saved "GDPR" value 1 (anything else shows it again).
// It sits on the panel's own object, whose canvas starts disabled.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

class GDPR : public engine::Component {
  public:
    static inline const std::string kKey = "GDPR";
    static constexpr int kAccepted = 1;

    std::string gameName;
    engine::Ref<engine::Text> titleText;    // optional
    engine::Ref<engine::Text> consentText;  // optional

    static bool IsAccepted();
    static std::string TitleFor(const std::string& gameName);
    static std::string ConsentFor(const std::string& gameName);

    void Start() override;
    void UpdateTexts();
    // The OK button's handler.
    void ClosePanel();
};
