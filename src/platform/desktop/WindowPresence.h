// Whether the window is away: unfocused or minimised. The application is paused once as it goes
// away and resumed once as it comes back, however many window events (focus, minimise, restore)
// tell of the same change, so a return shows one app-open ad, not two.
#pragma once
#include <functional>

namespace engine {

class WindowPresence {
  public:
    // Called with true as the window goes away, false as it comes back (the app's pause).
    explicit WindowPresence(std::function<void(bool away)> changed) : changed_(std::move(changed)) {}

    void FocusLost() { Set(false, minimized_); }
    void FocusGained() { Set(true, minimized_); }
    void Minimized() { Set(focused_, true); }
    void Restored() { Set(focused_, false); }
    bool away() const { return !focused_ || minimized_; }

  private:
    void Set(bool focused, bool minimized) {
        const bool wasAway = away();
        focused_ = focused;
        minimized_ = minimized;
        if (away() != wasAway && changed_) changed_(away());
    }

    std::function<void(bool)> changed_;
    bool focused_ = true;
    bool minimized_ = false;
};

}  // namespace engine
