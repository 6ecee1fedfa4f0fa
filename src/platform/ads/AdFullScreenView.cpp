// The full-screen ad: built whole when shown, counted in the engine's unscaled seconds (the game's
// clock is stopped under an ad) or, for a rewarded video, by the video's own position.
#include "platform/ads/AdFullScreenView.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/AdUiParts.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayer.h"

namespace engine {
namespace {

// Layout in the canvas' 1080x1920 reference units.
constexpr float kMargin = 48.f;
constexpr glm::vec4 kBackdrop{0.02f, 0.025f, 0.05f, 1.f};
constexpr glm::vec2 kBadge{250.f, 84.f};
constexpr float kBadgeText = 46.f;
constexpr glm::vec2 kRoundButton{150.f, 150.f};  // the close "X" and the countdown in its place
constexpr glm::vec4 kCloseColor{1.f, 1.f, 1.f, 0.95f};
constexpr float kCloseText = 72.f;
constexpr glm::vec4 kCountdownColor{1.f, 1.f, 1.f, 0.16f};
constexpr float kCountdownText = 64.f;
constexpr float kTitleTop = 260.f;  // from the top edge to the title's centre
constexpr glm::vec2 kTitleBox{900.f, 110.f};
constexpr float kTitleText = 76.f;
constexpr glm::vec2 kCard{920.f, 1040.f};
constexpr glm::vec2 kLargeCard{960.f, 1400.f};  // a banner's own full-screen content
constexpr float kLargeCardDrop = 30.f;          // below the centre, clear of the close button
constexpr float kCardPadding = 60.f;
constexpr float kHeadlineText = 92.f;
constexpr float kBodyText = 54.f;
constexpr glm::vec2 kDivider{240.f, 12.f};
constexpr glm::vec2 kLearnMore{380.f, 110.f};  // says the card is a button
constexpr float kLearnMoreBottom = 70.f;
constexpr float kLearnMoreText = 50.f;
constexpr int kHeadlineChars = 80;
constexpr int kBodyChars = 200;
constexpr float kMinText = 30.f;
// On a canvas 1920 units high this leaves 1120 for the picture.
constexpr float kVideoReserve = 400.f;  // kept free above and below the video
constexpr glm::vec4 kVideoTint{1.f, 1.f, 1.f, 1.f};
constexpr float kUnknownAspect = 16.f / 9.f;  // until the stream tells its size
constexpr glm::vec2 kRewardPill{620.f, 130.f};
constexpr float kRewardPillBottom = 250.f;
constexpr glm::vec4 kRewardPillColor{1.f, 1.f, 1.f, 0.16f};
constexpr glm::vec4 kRewardEarnedColor{0.25f, 0.78f, 0.35f, 1.f};
constexpr float kRewardText = 58.f;
constexpr glm::vec2 kRewardBar{700.f, 18.f};
constexpr float kRewardBarBottom = 150.f;
constexpr glm::vec4 kRewardBarBack{1.f, 1.f, 1.f, 0.2f};
constexpr glm::vec4 kRewardBarFill{1.f, 0.84f, 0.2f, 1.f};
constexpr glm::vec2 kContinueButton{680.f, 190.f};
constexpr float kContinueBottom = 160.f;
constexpr glm::vec4 kContinueColor{0.25f, 0.78f, 0.35f, 1.f};
constexpr float kContinueText = 66.f;
// Float sums of a frame's seconds land a hair under a whole number of them.
constexpr double kTimeSlack = 1e-4;

// The title line for each format; a banner's full-screen content has none, and BuildBackdrop
// returns before asking for it.
const char* Title(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "Test interstitial";
        case AdFormat::Rewarded:
            return "Rewarded test ad";
        case AdFormat::AppOpen:
            return "Welcome back";
        case AdFormat::Banner:
            break;
    }
    return "";
}

// Rounds up, so 3.6 seconds left reads 4 and the display reaches 0 only at the end. The slack
// keeps 3.00005 from showing as 4, and a negative rest reads 0.
int SecondsLeft(double left) {
    return std::max(0, static_cast<int>(std::ceil(left - kTimeSlack)));
}

// NaN is caught first: its comparisons are all false, so clamp would hand it back unchanged.
float BoundedSeconds(float seconds) {
    if (std::isnan(seconds)) return AdFullScreenView::kMinRewardSeconds;
    return std::clamp(seconds, AdFullScreenView::kMinRewardSeconds, AdFullScreenView::kMaxRewardSeconds);
}

// Only on a change: a new text is measured and laid out again.
void SetText(Text* text, const std::string& value) {
    if (text && text->text != value) text->text = value;
}

}  // namespace

// Fills in the state first, because the Build steps read format_ and Update reads kind_ and
// showing_. A creative gets either a video or a card, never both, and a way to close is added for
// every format.
AdFullScreenView* AdFullScreenView::Build(AdFormat format, const AdCreative& creative,
                                          AdPresenter::FullScreenCallbacks callbacks, int sortingOrder) {
    Canvas* canvas = adui::RootCanvas("AdFullScreen", sortingOrder);
    auto* self = canvas->gameObject()->AddComponent<AdFullScreenView>();
    self->format_ = format;
    self->kind_ = creative.kind;
    self->creativeSeconds_ = creative.seconds;
    self->callbacks_ = std::move(callbacks);
    self->canvas_ = canvas;
    self->showing_ = true;
    // Keeps the Update call below, and any other in this same frame, from adding time to elapsed_.
    self->builtFrame_ = Time::frameCount;

    Transform* root = canvas->transform();
    self->BuildBackdrop(root);
    if (creative.kind == AdCreative::Kind::Video)
        self->BuildVideo(root, creative);
    else
        self->BuildCard(root, creative);
    if (format == AdFormat::Rewarded) self->BuildRewardCountdown(root);
    self->BuildWayOut(root);
    self->Update();  // the first frame shows the starting countdown
    return self;
}

void AdFullScreenView::BuildBackdrop(Transform* root) {
    adui::Shape(adui::Stretched("Backdrop", root), "rect", kBackdrop, true);  // swallows every press
    GameObject* badge = adui::Element("TestAdLabel", root, adui::kTopLeft,
                                      {kMargin + kBadge.x * 0.5f, -kMargin - kBadge.y * 0.5f}, kBadge);
    adui::Shape(badge, "pill", adui::kBadgeColor, false);
    adui::Label(adui::Stretched("Label", badge->transform()), "Test Ad", kBadgeText, adui::kDarkText);
    if (format_ == AdFormat::Banner) return;  // the large card says it all
    GameObject* title = adui::Element("Title", root, adui::kTop, {0.f, -kTitleTop}, kTitleBox);
    title_ = adui::Label(title, Title(format_), kTitleText, adui::kWhite);
}

// Serves two sizes, the ordinary card and the larger one for a banner's content. The text boxes
// are shares of the card's size, so both keep the same proportions: the ordinary card's headline
// box is 800 by 416 units, the large one's 840 by 560.
void AdFullScreenView::BuildCard(Transform* root, const AdCreative& creative) {
    const bool large = format_ == AdFormat::Banner;
    const glm::vec2 size = large ? kLargeCard : kCard;
    const glm::vec4 background = adui::CleanColor(creative.background, adui::kCreativeBackground);
    const glm::vec4 accent = adui::CleanColor(creative.accent, adui::kWhite);
    GameObject* card =
        adui::Element("Creative", root, adui::kCenter, {0.f, large ? -kLargeCardDrop : 0.f}, size);
    adui::Shape(card, "rounded", background, true);
    card_ = adui::Pressable(card);
    card_->onClick.Add(this, &AdFullScreenView::CreativeTapped);

    const glm::vec2 headlineBox{size.x - 2.f * kCardPadding, size.y * 0.4f};
    GameObject* headline =
        adui::Element("Headline", card->transform(), adui::kTop, {0.f, -size.y * 0.25f}, headlineBox);
    const std::string headlineLine = adui::CleanText(creative.headline, kHeadlineChars);
    const float headlineMax = large ? kHeadlineText * 1.1f : kHeadlineText;
    // The cleaned text is measured against its box first, so a long headline starts from the
    // largest size and is reduced toward kMinText. The body below works the same way.
    adui::Label(headline, headlineLine, adui::FitWrapped(headlineLine, headlineMax, kMinText, headlineBox),
                accent);
    adui::Shape(adui::Element("Divider", card->transform(), adui::kCenter, {0.f, 0.f}, kDivider), "pill",
                accent, false);
    const glm::vec2 bodyBox{headlineBox.x, size.y * 0.3f};
    GameObject* body = adui::Element("Body", card->transform(), adui::kBottom, {0.f, size.y * 0.3f}, bodyBox);
    const std::string bodyLine = adui::CleanText(creative.body, kBodyChars);
    Text* bodyText =
        adui::Label(body, bodyLine, adui::FitWrapped(bodyLine, kBodyText, kMinText, bodyBox), accent);
    bodyText->alignment = TextAlignment::UpperCenter;
    // The creative's colours swapped: it stands out of the card whatever they are.
    GameObject* more = adui::Element("LearnMore", card->transform(), adui::kBottom,
                                     {0.f, kLearnMoreBottom + kLearnMore.y * 0.5f}, kLearnMore);
    adui::Shape(more, "pill", accent, false);
    adui::Label(adui::Stretched("Label", more->transform()), "Learn more", kLearnMoreText, background);
}

// The picture and the player are separate objects joined by one texture: the player writes the
// frames and the image shows them. No card is built here, so creativeButton() returns null for a
// video and no click is reported.
void AdFullScreenView::BuildVideo(Transform* root, const AdCreative& creative) {
    GameObject* picture = adui::Element("Video", root, adui::kCenter, {0.f, 0.f}, {0.f, 0.f});
    texture_ = std::make_shared<RenderTexture>();  // unsized: it takes the stream's own size
    auto* image = picture->AddComponent<RawImage>();
    image->texture = texture_;
    image->color = kVideoTint;  // the picture is tinted by it: white shows the frame as it is
    // A press on the picture goes on to the backdrop, which takes it.
    image->raycastTarget = false;
    picture_ = picture->GetComponent<RectTransform>();

    // Made inactive, so it opens the URL only once it is set.
    GameObject* source = GameObject::Create("VideoSource", root);
    source->SetActive(false);
    auto* video = source->AddComponent<VideoPlayer>();
    video->url = creative.videoUrl;
    video->targetTexture = texture_;
    video->playOnAwake = true;
    video_ = video;
    // The handlers hold a reference that turns null when the view is gone, instead of a bare
    // pointer. Their connections are kept so that TakeDown can cut them.
    Ref<AdFullScreenView> self(this);
    videoError_ = video->errorReceived.Connect([self](const std::string& message) {
        if (AdFullScreenView* view = self.Get()) view->VideoFailed(message);
    });
    // Only sets a flag; CountReward reads it in an Update, so the reward callback does not run
    // from inside the player's own signal.
    videoEnd_ = video->loopPointReached.Connect([self] {
        if (AdFullScreenView* view = self.Get()) view->videoEnded_ = true;
    });
    // Activated after both handlers are connected, so an error raised while the stream opens still
    // reaches VideoFailed.
    source->SetActive(true);
    FitPicture();
}

// An app-open ad closes through a wide button at the bottom, the other formats through an X in the
// top right corner. The X of a rewarded ad works from the start; leaving before the reward time
// means no reward, because CloseTapped drops that callback with the rest.
void AdFullScreenView::BuildWayOut(Transform* root) {
    if (format_ == AdFormat::AppOpen) {
        GameObject* go = adui::Element("ContinueButton", root, adui::kBottom,
                                       {0.f, kContinueBottom + kContinueButton.y * 0.5f}, kContinueButton);
        adui::Shape(go, "rounded", kContinueColor, true);
        adui::Label(adui::Stretched("Label", go->transform()), "Continue to app", kContinueText,
                    adui::kWhite);
        closeButton_ = adui::Pressable(go);
        close_ = go;
    } else {
        // Measured from the top right corner to the button's centre: 48 of margin plus half of 150
        // gives 123 units inward and down.
        const glm::vec2 corner{-kMargin - kRoundButton.x * 0.5f, -kMargin - kRoundButton.y * 0.5f};
        GameObject* go = adui::Element("CloseButton", root, adui::kTopRight, corner, kRoundButton);
        adui::Shape(go, "circle", kCloseColor, true);
        adui::Label(adui::Stretched("Label", go->transform()), "X", kCloseText, adui::kDarkText);
        closeButton_ = adui::Pressable(go);
        close_ = go;
        // The countdown takes the X's exact place, and the X stays inactive until
        // CountInterstitial swaps the two.
        if (format_ == AdFormat::Interstitial) {
            GameObject* count = adui::Element("CloseCountdown", root, adui::kTopRight, corner, kRoundButton);
            adui::Shape(count, "circle", kCountdownColor, false);
            countdownText_ =
                adui::Label(adui::Stretched("Seconds", count->transform()), "", kCountdownText, adui::kWhite);
            countdown_ = count;
            go->SetActive(false);
        }
    }
    closeButton_->onClick.Add(this, &AdFullScreenView::CloseTapped);
}

// The bar is two shapes on the same spot: a faint one at full width and, made after it, a bright
// one whose fillAmount CountReward raises from 0 to 1.
void AdFullScreenView::BuildRewardCountdown(Transform* root) {
    GameObject* pill = adui::Element("RewardCountdown", root, adui::kBottom,
                                     {0.f, kRewardPillBottom + kRewardPill.y * 0.5f}, kRewardPill);
    rewardPill_ = adui::Shape(pill, "pill", kRewardPillColor, false);
    rewardText_ = adui::Label(adui::Stretched("Label", pill->transform()), "", kRewardText, adui::kWhite);
    const glm::vec2 barAt{0.f, kRewardBarBottom + kRewardBar.y * 0.5f};
    adui::Shape(adui::Element("RewardBarBack", root, adui::kBottom, barAt, kRewardBar), "pill",
                kRewardBarBack, false);
    rewardBar_ = adui::Shape(adui::Element("RewardBar", root, adui::kBottom, barAt, kRewardBar), "pill",
                             kRewardBarFill, false);
    rewardBar_->fillMethod = FillMethod::Horizontal;
    rewardBar_->fillAmount = 0.f;
}

// Null while the countdown still hides the X and once the view is taken down, so a caller gets
// only a button that can be pressed now.
Button* AdFullScreenView::closeButton() const {
    const GameObject* go = close_.Get();
    return showing_ && go && go->activeInHierarchy() ? closeButton_.Get() : nullptr;
}

Button* AdFullScreenView::creativeButton() const {
    return showing_ ? card_.Get() : nullptr;
}

// What the player is told at the moment: the reward line for a rewarded ad, the seconds for an
// interstitial while its countdown is up, otherwise an empty string.
std::string AdFullScreenView::statusText() const {
    if (format_ == AdFormat::Rewarded && rewardText_) return rewardText_->text;
    if (const GameObject* count = countdown_.Get(); count && count->activeSelf() && countdownText_)
        return countdownText_->text;
    return {};
}

const VideoPlayer* AdFullScreenView::video() const {
    return video_.Get();
}

const RectTransform* AdFullScreenView::picture() const {
    return picture_.Get();
}

std::string AdFullScreenView::titleText() const {
    return title_ ? title_->text : std::string();
}

// Time is added before the counters run, so they judge by this frame's total. Unscaled time is
// used because the game's own clock stands still under an ad.
void AdFullScreenView::Update() {
    if (!showing_) return;
    // The frame it was shown in began before it: its seconds are not the ad's.
    if (Time::frameCount != builtFrame_) elapsed_ += Time::unscaledDeltaTime;
    if (format_ == AdFormat::Interstitial) CountInterstitial();
    if (format_ == AdFormat::Rewarded) CountReward();
    // Repeated each frame because the stream's size becomes known only after opening, and the
    // window may be resized meanwhile.
    if (kind_ == AdCreative::Kind::Video) FitPicture();
}

// The countdown object's active state doubles as the marker that the wait is over: once it is
// switched off and the X switched on, later calls return at once.
void AdFullScreenView::CountInterstitial() {
    GameObject* count = countdown_.Get();
    if (!count || !count->activeSelf()) return;
    const double left = double(AdPresenter::kInterstitialCloseDelay) - elapsed_;
    // A rest within the slack counts as finished, so the X does not come a frame late because of
    // rounding.
    if (left > kTimeSlack) {
        SetText(countdownText_.Get(), std::to_string(SecondsLeft(left)));
        return;
    }
    count->SetActive(false);
    if (GameObject* close = close_.Get()) close->SetActive(true);
}

// Seconds needed for the reward. A card uses the creative's bounded seconds; a video uses them
// when they are positive, otherwise its own length. The result 0 means the length is not known
// yet, and CountReward shows that as loading.
float AdFullScreenView::RewardTotal() const {
    if (kind_ != AdCreative::Kind::Video || creativeSeconds_ > 0.f) return BoundedSeconds(creativeSeconds_);
    const VideoPlayer* video = video_.Get();
    const double length = video ? video->length() : 0.0;
    return length > 0.0 && std::isfinite(length) ? BoundedSeconds(float(length)) : 0.f;
}

// For a video this is its playing position, not the time on screen, so waiting for the stream to
// load does not count toward the reward.
float AdFullScreenView::RewardElapsed() const {
    if (kind_ != AdCreative::Kind::Video) return float(elapsed_);
    const VideoPlayer* video = video_.Get();
    return video ? float(video->time()) : 0.f;
}

// Pays at most once per view. Until then each call refreshes the text and the bar: with a total of
// 10 and 6.4 seconds run, the text says 4 s and the bar stands at 0.64.
void AdFullScreenView::CountReward() {
    if (rewardGiven_) return;
    const float total = RewardTotal();
    const float run = RewardElapsed();
    // The last position a stream reports may fall short of its length: its end is the end.
    const bool done = videoEnded_ || (total > 0.f && double(run) + kTimeSlack >= double(total));
    if (!done) {
        SetText(rewardText_.Get(),
                total > 0.f ? "Reward in " + std::to_string(SecondsLeft(double(total) - run)) + " s"
                            : "Video loading");
        if (Image* bar = rewardBar_.Get())
            bar->fillAmount = total > 0.f ? std::clamp(run / total, 0.f, 1.f) : 0.f;
        return;
    }
    // Set before the callback runs, so a nested or later call cannot pay again.
    rewardGiven_ = true;
    SetText(rewardText_.Get(), "Reward earned");
    if (Image* pill = rewardPill_.Get()) pill->color = kRewardEarnedColor;
    if (Image* bar = rewardBar_.Get()) bar->fillAmount = 1.f;
    // Moved into a local because the handler may dismiss the view, which clears callbacks_ while
    // the handler is still running. The member is then nulled explicitly, since a moved-from
    // std::function has an unspecified state. Nothing of the view is touched after the call.
    std::function<void()> onRewardTime = std::move(callbacks_.onRewardTime);
    callbacks_.onRewardTime = nullptr;
    if (onRewardTime) onRewardTime();
}

// Fits the picture between the reserves, by width or by height, whichever binds first. On a 1080
// by 1920 canvas the area is 1080 by 1120: a 16:9 stream becomes 1080 by 607.5, a 9:16 one 630 by
// 1120.
void AdFullScreenView::FitPicture() {
    RectTransform* rect = picture_.Get();
    const Canvas* canvas = canvas_.Get();
    if (!rect || !canvas) return;
    const glm::vec2 area = canvas->sizeInUnits() - glm::vec2(0.f, 2.f * kVideoReserve);
    const VideoPlayer* video = video_.Get();
    // Both measures must be positive; a zero height would otherwise be a divisor in the aspect.
    const bool known = video && video->videoWidth() > 0 && video->videoHeight() > 0;
    const float aspect = known ? float(video->videoWidth()) / float(video->videoHeight()) : kUnknownAspect;
    // As large as fits, its aspect kept.
    const float width = std::max(0.f, std::min(area.x, area.y * aspect));
    rect->sizeDelta = {width, width / aspect};
}

void AdFullScreenView::CreativeTapped() {
    if (!showing_) return;
    // A click is told once per showing, however often the player taps.
    std::function<void()> onClick = std::move(callbacks_.onClick);
    callbacks_.onClick = nullptr;
    if (onClick) onClick();
}

// The callback is taken out first because TakeDown clears them all, and it is called last, when
// the view is already hidden, so the handler may show something else.
void AdFullScreenView::CloseTapped() {
    if (!showing_) return;
    std::function<void()> onClose = std::move(callbacks_.onClose);
    TakeDown();
    if (onClose) onClose();
}

// A failed video ends the showing in the same order as a close, but reports through onFailed
// alone; onClose is not called as well.
void AdFullScreenView::VideoFailed(const std::string& message) {
    if (!showing_) return;
    std::function<void(const std::string&)> onFailed = std::move(callbacks_.onFailed);
    TakeDown();
    if (onFailed) onFailed(message);
}

// Takes the ad down without telling anyone; a second call, or one after a close or a failure, does
// nothing.
void AdFullScreenView::Dismiss() {
    if (showing_) TakeDown();
}

// The one way down for a close, a failure and a dismissal. Callers that still need a callback must
// move it out beforehand. With showing_ false, any later tap, video error or Update returns early.
void AdFullScreenView::TakeDown() {
    showing_ = false;
    callbacks_ = {};
    if (VideoPlayer* video = video_.Get()) {
        // Disconnected before the object is switched off, so closing the stream cannot report an
        // error or an end to this view.
        video->errorReceived.Disconnect(videoError_);
        video->loopPointReached.Disconnect(videoEnd_);
    }
    // Hidden now (the stream closes with it), freed at the end of the frame: a button's handler
    // may be what called this.
    gameObject()->SetActive(false);
    Destroy(gameObject());
}

// After TakeDown this finds nothing left to clear.
void AdFullScreenView::OnDestroy() {
    // Destroyed from outside (an engine reset): quietly, like a dismissal.
    showing_ = false;
    callbacks_ = {};
}

}  // namespace engine
