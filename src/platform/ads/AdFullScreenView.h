// One full-screen ad on screen: a dark backdrop that takes every press, the "Test Ad" label,
// the format's title, the creative (a card, or a video at its own aspect) and the format's way
// out (a close button, at once or after a delay, or "Continue to app"). It keeps the rewarded
// countdown and calls each of its callbacks at most once, none after it was taken down.
#pragma once
#include <memory>
#include <string>

#include "platform/ads/AdPresenter.h"
#include "platform/ads/AdTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Ref.h"

namespace engine {

class Button;
class Canvas;
class GameObject;
class Image;
class RawImage;
class RectTransform;
class RenderTexture;
class Text;
class VideoPlayer;

class AdFullScreenView final : public Component {
  public:
    static constexpr float kMinRewardSeconds = 1.f;
    static constexpr float kMaxRewardSeconds = 120.f;

    // On a canvas of its own at `sortingOrder`.
    static AdFullScreenView* Build(AdFormat format, const AdCreative& creative,
                                   AdPresenter::FullScreenCallbacks callbacks, int sortingOrder);

    AdFormat format() const { return format_; }
    bool isShowing() const { return showing_; }
    // The close (or continue) button while the ad may be closed; null before.
    Button* closeButton() const;
    // The creative's button (a card); null for a video.
    Button* creativeButton() const;
    // The interstitial's seconds before its close button, or the rewarded countdown; empty otherwise.
    std::string statusText() const;
    bool rewardTimeReached() const { return rewardGiven_; }
    std::string titleText() const;
    const VideoPlayer* video() const;
    const RectTransform* picture() const;
    // Takes the ad down without calling back; it is freed at the end of the frame.
    void Dismiss();

    void Update() override;
    void OnDestroy() override;

  private:
    void BuildBackdrop(Transform* root);
    void BuildCard(Transform* root, const AdCreative& creative);
    void BuildVideo(Transform* root, const AdCreative& creative);
    void BuildWayOut(Transform* root);
    void BuildRewardCountdown(Transform* root);

    void CountInterstitial();
    void CountReward();
    void FitPicture();
    // Seconds the rewarded countdown runs and has run; 0 total while a video's length is unknown.
    float RewardTotal() const;
    float RewardElapsed() const;

    void CreativeTapped();
    void CloseTapped();
    void VideoFailed(const std::string& message);
    void TakeDown();

    AdFormat format_ = AdFormat::Interstitial;
    AdCreative::Kind kind_ = AdCreative::Kind::Card;
    float creativeSeconds_ = 0.f;
    AdPresenter::FullScreenCallbacks callbacks_;
    bool showing_ = false;
    bool rewardGiven_ = false;
    bool videoEnded_ = false;
    int builtFrame_ = 0;
    double elapsed_ = 0.0;  // unscaled seconds on screen

    Ref<Canvas> canvas_;
    Ref<GameObject> close_;
    Ref<Button> closeButton_;
    Ref<GameObject> countdown_;  // the interstitial's seconds, where its close button will be
    Ref<Text> countdownText_;
    Ref<Text> title_;
    Ref<Button> card_;
    Ref<Text> rewardText_;
    Ref<Image> rewardPill_;
    Ref<Image> rewardBar_;
    Ref<VideoPlayer> video_;
    Ref<RectTransform> picture_;
    std::shared_ptr<RenderTexture> texture_;
    EventConnection videoError_;
    EventConnection videoEnd_;
};

}  // namespace engine
