// Turning queued pointer and key events into this frame's input state.
#include "platform/input/Input.h"

#include <algorithm>

namespace engine {

// Folds the queued events, in the order they were injected, into state that holds still until the
// next BeginFrame. Presses, releases and typed text last one frame, while held buttons and keys
// and the pointer position carry over. The composition text bypasses the queue and changes as soon
// as it is set.
bool Input::GetKeyDown(KeyCode key) {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

bool Input::GetKey(KeyCode key) {
    return std::find(keysHeld_.begin(), keysHeld_.end(), key) != keysHeld_.end();
}

void Input::InjectPointerDown(glm::vec2 p) {
    queue_.push_back({Kind::PointerDown, p, KeyCode::None, {}});
}
void Input::InjectPointerMove(glm::vec2 p) {
    queue_.push_back({Kind::PointerMove, p, KeyCode::None, {}});
}
void Input::InjectPointerUp(glm::vec2 p) {
    queue_.push_back({Kind::PointerUp, p, KeyCode::None, {}});
}
void Input::InjectKeyDown(KeyCode k) {
    queue_.push_back({Kind::KeyDown, {}, k, {}});
}
void Input::InjectKeyUp(KeyCode k) {
    queue_.push_back({Kind::KeyUp, {}, k, {}});
}
void Input::InjectText(const std::string& utf8) {
    queue_.push_back({Kind::Text, {}, KeyCode::None, utf8});
}

void Input::BeginFrame() {
    down_ = up_ = false;
    keysDown_.clear();
    typed_.clear();
    for (const Pending& e : queue_) {
        switch (e.kind) {
            case Kind::PointerDown:
                position_ = e.position;
                // Only a change from up to down counts as a press. A down and an up queued in the
                // same frame leave down_ and up_ both true and held_ false, so a quick tap is not
                // lost.
                if (!held_) down_ = true;
                held_ = true;
                break;
            case Kind::PointerMove:
                position_ = e.position;
                break;
            case Kind::PointerUp:
                position_ = e.position;
                if (held_) up_ = true;
                held_ = false;
                break;
            case Kind::KeyDown:
                // A repeated KeyDown for a key still held is ignored, so key repeat gives one
                // press.
                if (!GetKey(e.key)) {
                    keysDown_.push_back(e.key);
                    keysHeld_.push_back(e.key);
                }
                break;
            case Kind::KeyUp:
                // Leaves keysDown_ alone: a key tapped within one frame still reads as pressed,
                // though no longer held.
                keysHeld_.erase(std::remove(keysHeld_.begin(), keysHeld_.end(), e.key), keysHeld_.end());
                break;
            case Kind::Text:
                typed_ += e.text;
                break;
        }
    }
    queue_.clear();
}

// Held keys and the pointer are let go without a release being reported.
void Input::Reset() {
    queue_.clear();
    keysDown_.clear();
    keysHeld_.clear();
    typed_.clear();
    composition_.clear();
    position_ = {0.f, 0.f};
    down_ = held_ = up_ = false;
}

}  // namespace engine
