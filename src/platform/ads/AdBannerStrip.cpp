// The banner strip: its parts are sized in fractions of the strip's pixel height, and laid out
// again whenever the canvas' scale changes (a resized window), so it stays the same on screen.
#include "platform/ads/AdBannerStrip.h"

#include <algorithm>

#include "platform/ads/AdUiParts.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace engine {
namespace {

// Shares of the strip's height.
constexpr float kEdge = 0.07f;  // the accent line along the side facing the game
constexpr float kMargin = 0.3f;
constexpr float kBadgeHeight = 0.56f;
constexpr float kBadgeWidth = 1.8f;
constexpr float kBadgeText = 0.3f;
constexpr float kHeadlineText = 0.44f;
// Lower end of the headline's size range in Layout: with a strip 100 units high the text goes from
// 44 units down to 24 before it is cut.
constexpr float kHeadlineMinText = 0.24f;
constexpr int kHeadlineChars = 80;

// Zero or a negative height falls back to the adaptive default, and a larger one is capped: 90
// stays 90, 400 becomes 250.
int BoundedHeight(int height) {
    return height > 0 ? std::min(height, AdBannerStrip::kMaxHeightPixels) : AdSize::kAdaptiveBannerHeight;
}

}  // namespace

AdBannerStrip* AdBannerStrip::Build(uint64_t owner, const AdCreative& creative, AdSize size,
                                    AdPosition position, std::function<void()> onClick, int sortingOrder) {
    Canvas* canvas = adui::RootCanvas("AdBanner", sortingOrder);
    const bool top = position == AdPosition::Top;
    const glm::vec4 background = adui::CleanColor(creative.background, adui::kCreativeBackground);
    const glm::vec4 accent = adui::CleanColor(creative.accent, adui::kWhite);

    // The parts are created with zero size and the labels with a placeholder size of 1; Layout,
    // called at the end of Build, gives them their real measures.
    GameObject* strip =
        adui::Element("Strip", canvas->transform(), top ? adui::kTop : adui::kBottom, {0.f, 0.f}, {0.f, 0.f});
    auto* rect = strip->GetComponent<RectTransform>();
    // Anchored from the left edge to the right, so a sizeDelta.x of 0 in Layout means the full
    // canvas width. The pivot lies on the same screen edge as the anchor, so the height grows
    // inward from it.
    rect->anchorMin.x = 0.f;
    rect->anchorMax.x = 1.f;
    rect->pivot = top ? adui::kTop : adui::kBottom;
    adui::Shape(strip, "rect", background, true);
    Button* button = adui::Pressable(strip);

    // Along the inner edge: it parts the ad from the game next to it.
    GameObject* edge = adui::Element("AccentEdge", strip->transform(), top ? adui::kBottom : adui::kTop,
                                     {0.f, 0.f}, {0.f, 0.f});
    auto* edgeRect = edge->GetComponent<RectTransform>();
    edgeRect->anchorMin.x = 0.f;
    edgeRect->anchorMax.x = 1.f;
    edgeRect->pivot = top ? adui::kBottom : adui::kTop;
    adui::Shape(edge, "rect", accent, false);

    GameObject* badge = adui::Element("Badge", strip->transform(), adui::kLeft, {0.f, 0.f}, {0.f, 0.f});
    adui::Shape(badge, "pill", adui::kBadgeColor, false);
    Text* badgeLabel =
        adui::Label(adui::Stretched("Label", badge->transform()), "Test Ad", 1.f, adui::kDarkText);

    GameObject* headlineBox =
        adui::Element("Headline", strip->transform(), adui::kLeft, {0.f, 0.f}, {0.f, 0.f});
    // With the pivot on the left, the position Layout sets is the box's left edge, whatever its
    // width.
    headlineBox->GetComponent<RectTransform>()->pivot = adui::kLeft;
    Text* headline = adui::Label(headlineBox, "", 1.f, accent);
    headline->alignment = TextAlignment::MiddleLeft;
    headline->wrap = false;

    auto* self = strip->AddComponent<AdBannerStrip>();
    self->owner_ = owner;
    self->heightPixels_ = BoundedHeight(size.height);
    self->position_ = position;
    self->onClick_ = std::move(onClick);
    self->canvas_ = canvas;
    self->strip_ = rect;
    self->edge_ = edgeRect;
    self->badge_ = badge->GetComponent<RectTransform>();
    self->badgeLabel_ = badgeLabel;
    self->headlineBox_ = headlineBox->GetComponent<RectTransform>();
    self->headline_ = headline;
    self->headlineText_ = adui::CleanText(creative.headline, kHeadlineChars);
    self->button_ = button;
    button->onClick.Add(self, &AdBannerStrip::Tapped);
    // Runs after every reference above is set, because Layout uses them without checking. It also
    // records the scale, so Update stays idle until the scale changes.
    self->Layout(canvas->scaleFactor());
    return self;
}

Button* AdBannerStrip::button() const {
    return button_.Get();
}

const Text* AdBannerStrip::headline() const {
    return headline_.Get();
}

// Dropping the handler first makes a later tap do nothing. The root is hidden at once because
// Destroy takes effect later; if the canvas reference is gone, the root is found by climbing from
// the strip.
void AdBannerStrip::Remove() {
    onClick_ = nullptr;
    GameObject* root = canvas_ ? canvas_->gameObject() : gameObject()->transform()->root()->gameObject();
    root->SetActive(false);
    Destroy(root);
}

void AdBannerStrip::Tapped() {
    // A copy: the handler may replace or remove this banner.
    if (std::function<void()> onClick = onClick_) onClick();
}

void AdBannerStrip::Update() {
    if (const Canvas* canvas = canvas_.Get(); canvas && canvas->scaleFactor() != laidOutScale_)
        Layout(canvas->scaleFactor());
}

// Converts the fixed pixel height into canvas units and derives every other measure from it: 100
// pixels at scale 2 give h = 50, at scale 0.5 h = 200. A scale of zero or less counts as 1, which
// avoids dividing by it.
void AdBannerStrip::Layout(float scale) {
    laidOutScale_ = scale;
    const float h = float(heightPixels_) / (scale > 0.f ? scale : 1.f);
    strip_->sizeDelta = {0.f, h};
    edge_->sizeDelta = {0.f, h * kEdge};
    const glm::vec2 badge{h * kBadgeWidth, h * kBadgeHeight};
    badge_->sizeDelta = badge;
    // For h = 100 the badge is 180 wide and centred at 30 + 90 = 120, so it spans 30 to 210; the
    // headline then starts one margin later, at 240.
    badge_->anchoredPosition = {h * kMargin + badge.x * 0.5f, 0.f};
    badgeLabel_->fontSize = badgeLabel_->maxSize = h * kBadgeText;
    const float headlineLeft = h * kMargin * 2.f + badge.x;
    headlineBox_->anchorMax.x = 1.f;  // from beside the badge to the right margin
    headlineBox_->anchoredPosition = {headlineLeft, 0.f};
    // On a stretched box sizeDelta.x is added to the parent's width, hence the negative value: for
    // h = 100 it is -240 - 30 = -270, which leaves 810 units on a canvas 1080 wide.
    headlineBox_->sizeDelta = {-headlineLeft - h * kMargin, h};
    // One line: smaller for a longer headline, cut short when even that does not fit.
    const float width = canvas_->sizeInUnits().x + headlineBox_->sizeDelta.x;
    const float size = adui::FitWrapped(headlineText_, h * kHeadlineText, h * kHeadlineMinText, {width, h});
    headline_->fontSize = headline_->maxSize = size;
    // Cut from the stored full headline, not from the text on show, so a wider window brings the
    // lost words back.
    headline_->text = adui::FitLine(headlineText_, size, width);
}

}  // namespace engine
