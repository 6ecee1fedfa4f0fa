// Draws the SDK's ads with the engine's UI, over everything else on screen: the banner strip and
// one full-screen ad at a time. It knows nothing of networks or events: it shows what it is given
// and reports the player's taps, the moment a rewarded countdown ends and the close.
//
// Full-screen content (each with a "Test Ad" label and the creative: a card, or the video):
//   Interstitial: the close button appears after kInterstitialCloseDelay seconds.
//   Rewarded: a countdown of the creative's seconds (a video's length when 0); onRewardTime at its
//     end; the close button is there throughout (closing early forfeits the reward).
//   AppOpen: a "Continue to app" button at once.
//   Banner (the full-screen content a banner tap opens): a close button at once.
// Seconds are the engine's unscaled seconds (the game's time is stopped under an ad); a video
// creative counts by its own playing position.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"

namespace engine {

class Button;

class AdPresenter {
  public:
    static constexpr float kInterstitialCloseDelay = 5.f;
    static constexpr int kBannerCanvasOrder = 890;      // over the game's UI and panels
    static constexpr int kFullScreenCanvasOrder = 950;  // over the tag ads' player, under the offline cover

    struct FullScreenCallbacks {
        std::function<void()> onClick;                     // the player tapped the creative
        std::function<void()> onRewardTime;                // rewarded: the countdown ran out
        std::function<void()> onClose;                     // the player closed it
        std::function<void(const std::string&)> onFailed;  // it could not be shown (a video that fails)
    };

    // False (and nothing shown) when a full-screen ad is already on screen.
    static bool ShowFullScreen(AdFormat format, const AdCreative& creative, FullScreenCallbacks callbacks);
    // Takes the full-screen ad down without calling back (its ad was destroyed).
    static void CloseFullScreen();
    static bool IsFullScreenShowing();
    static AdFormat FullScreenFormat();
    // The close (or continue) button while the ad may be closed; null otherwise. For the autoplay
    // bot, which presses it as a player would.
    static Button* CloseButton();
    // A rewarded ad's countdown has run out (a player waits for this before closing).
    static bool RewardTimeReached();
    // The card's button (a tap is the ad's click); null for a video or with nothing shown.
    static Button* CreativeButton();
    // The interstitial's seconds before its close button ("5", "4", ...) or the rewarded countdown
    // ("Reward in 10 s", "Reward earned"); empty otherwise. The title ("Welcome back", ...).
    static std::string FullScreenStatusText();
    static std::string FullScreenTitle();

    // One banner at a time, named by its owner's key: showing another replaces it.
    static void ShowBanner(uint64_t owner, const AdCreative& creative, AdSize size, AdPosition position,
                           std::function<void()> onClick);
    static void HideBanner(uint64_t owner);  // only if that owner's banner is the one shown
    static bool IsBannerShowing();
    static Button* BannerButton();

    // Removes everything drawn (engine reset, SDK reset).
    static void Reset();
};

}  // namespace engine
