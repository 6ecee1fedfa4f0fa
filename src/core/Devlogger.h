// The developer's on-screen log: one text that shows the latest message and a button that
// shows or hides it. Any component may call Devlogger::Log; without an overlay (outside
// developer mode) nothing happens. One per process: it survives scene reloads and a copy
// created by a later scene removes itself.
#pragma once
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Text;
}

class Devlogger : public engine::Component {
  public:
    static inline engine::Ref<Devlogger> instance;
    static inline const std::string kOpenCaption = "Open Log";
    static inline const std::string kCloseCaption = "Close Log";
    // What the overlay keeps: the last lines appended, each cut to a screen's worth.
    static constexpr int kMaxLines = 12;
    static constexpr int kMaxLineChars = 200;

    engine::Ref<engine::Text> msg;
    engine::Ref<engine::Text> buttonText;

    void Awake() override;
    void OnDestroy() override;

    // Shows `message` in place of the text; with `append`, below what is there, the oldest
    // lines giving way past kMaxLines.
    static void Log(std::string_view message, bool append = false);
    // The toggle button's handler.
    void ToggleLogger();
};
