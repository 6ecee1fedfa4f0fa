// The primary pointer (mouse or first finger) and the keyboard, sampled once per frame.
// Positions are pixels with the origin at the bottom-left corner, y up.
#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

enum class KeyCode {
    None = 0,
    A = 'A',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0 = '0',
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space = 256,
    Escape,
    Return,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
    F1,
    F11,
    F12,
    VolumeUp,
    VolumeDown,
};

class Input {
  public:
    static bool GetMouseButtonDown(int button = 0) { return button == 0 && down_; }
    static bool GetMouseButton(int button = 0) { return button == 0 && held_; }
    static bool GetMouseButtonUp(int button = 0) { return button == 0 && up_; }
    static glm::vec2 mousePosition() { return position_; }
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    // Characters typed this frame (for text fields).
    static const std::string& inputString() { return typed_; }
    // What an input method is composing and has not typed yet (empty when nothing is): the
    // focused text field shows it after its text. Set by the window as it changes.
    static const std::string& compositionString() { return composition_; }
    static void SetComposition(const std::string& utf8) { composition_ = utf8; }

    // Backends and tests feed events; they take effect at the next frame's sampling.
    static void InjectPointerDown(glm::vec2 pixels);
    static void InjectPointerMove(glm::vec2 pixels);
    static void InjectPointerUp(glm::vec2 pixels);
    static void InjectKeyDown(KeyCode key);
    static void InjectKeyUp(KeyCode key);
    static void InjectText(const std::string& utf8);

    // One queued event: what a recording stores and a replay feeds back.
    enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };
    struct Pending {
        Kind kind = Kind::PointerMove;
        glm::vec2 position{0.f};
        KeyCode key = KeyCode::None;
        std::string text;
    };
    static void Inject(const Pending& event) { queue_.push_back(event); }
    // The events the next frame's sampling will read, in order.
    static const std::vector<Pending>& pending() { return queue_; }
    // Drops what was queued and not yet read (a replay ignores the person at the window).
    static void DiscardPending() { queue_.clear(); }

    static void BeginFrame();  // frame step 2
    static void Reset();

  private:
    static inline std::vector<Pending> queue_;
    static inline std::vector<KeyCode> keysDown_;
    static inline std::vector<KeyCode> keysHeld_;
    static inline std::string typed_;
    static inline std::string composition_;
    static inline glm::vec2 position_{0.f};
    static inline bool down_ = false, held_ = false, up_ = false;
};

class Screen {
  public:
    static int width() { return width_; }
    static int height() { return height_; }
    static void SetSize(int w, int h) {
        width_ = w > 0 ? w : 1;
        height_ = h > 0 ? h : 1;
    }

  private:
    static inline int width_ = 1080;
    static inline int height_ = 1920;
};

}  // namespace engine
