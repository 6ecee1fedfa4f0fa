// The overlay keeps its text bounded: a component logging every frame must not grow it without end.
#include "core/Devlogger.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8.h"

void Devlogger::Awake() {
    // A second copy removes its whole game object and returns before it can take over `instance`
    // or be kept across scenes.
    if (instance && instance.Get() != this) {
        engine::DestroyImmediate(gameObject());
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void Devlogger::OnDestroy() {
    // A duplicate being destroyed must not clear the surviving logger's registration.
    if (instance.Get() == this) instance = nullptr;
}

void Devlogger::Log(std::string_view message, bool append) {
    Devlogger* logger = instance.Get();
    engine::Text* text = logger ? logger->msg.Get() : nullptr;
    if (!text) return;
    const std::string line = engine::Utf8::Truncate(message, kMaxLineChars);
    // Appending to an empty text also lands here, so the log never starts with a blank line.
    if (!append || text->text.empty()) {
        text->text = line;
        return;
    }
    std::string joined = text->text + "\n" + line;
    const auto lines = std::count(joined.begin(), joined.end(), '\n') + 1;
    // Each pass cuts the oldest line with its newline: 13 lines give drop = 1, leaving 12.
    // Newlines inside a message count too.
    for (auto drop = lines - kMaxLines; drop > 0; --drop) joined.erase(0, joined.find('\n') + 1);
    text->text = std::move(joined);
}

void Devlogger::ToggleLogger() {
    engine::Text* text = msg.Get();
    if (!text) return;
    engine::GameObject* shown = text->gameObject();
    shown->SetActive(!shown->activeInHierarchy());
    // Read after the switch, so the caption names what the next press does.
    if (engine::Text* caption = buttonText.Get())
        caption->text = shown->activeInHierarchy() ? kCloseCaption : kOpenCaption;
}
