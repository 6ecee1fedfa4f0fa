// Tells the player, once, that progress cannot be saved and why. The store keeps retrying on its
// own; the banner only speaks up when saving starts to fail, and again only if it recovers and
// fails anew.
#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

namespace Quillo {

class SaveWarningBanner : public engine::Component {
  public:
    // Scene settings.
    engine::Ref<engine::GameObject> banner;  // inactive until there is something to tell
    engine::Ref<engine::Text> reasonText;
    float showSeconds = 6.f;  // real time, so it stays up as long while the game clock is stopped

    void Update() override;

    // What a player can act on: "/x/prefs.json: write: No space left on device" reads as
    // "No space left on device (/x/prefs.json)".
    static std::string ReasonFor(const std::string& failure);
    bool IsShowing() const;
    static void ResetStatics();

  private:
    void Show(const std::string& failure);

    // Which failure the player was last told of; it outlives the scene reloads between levels.
    static inline int toldStreak_ = 0;
    float shownFor_ = 0.f;
};

}  // namespace Quillo
