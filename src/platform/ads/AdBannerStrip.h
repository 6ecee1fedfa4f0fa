// The banner on screen: a strip the full width of the window at its bottom or top edge, a fixed
// number of screen pixels high whatever the window's size, showing the creative (its colour, the
// headline, a "Test Ad" badge and an accent edge). The whole strip is one button.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class Button;
class Canvas;
class GameObject;
class Image;
class RectTransform;
class Text;

class AdBannerStrip final : public Component {
  public:
    static constexpr int kMaxHeightPixels = 250;  // a size from the network never covers the screen

    // On a canvas of its own at `sortingOrder`.
    static AdBannerStrip* Build(uint64_t owner, const AdCreative& creative, AdSize size, AdPosition position,
                                std::function<void()> onClick, int sortingOrder);

    uint64_t owner() const { return owner_; }
    Button* button() const;
    const Text* headline() const;
    int heightPixels() const { return heightPixels_; }
    // Takes the strip down without calling back; it is freed at the end of the frame.
    void Remove();

    void Update() override;

  private:
    void Tapped();
    // Sizes in reference units for `scale` pixels per unit, so the strip keeps its pixels.
    void Layout(float scale);

    uint64_t owner_ = 0;
    int heightPixels_ = AdSize::kAdaptiveBannerHeight;
    AdPosition position_ = AdPosition::Bottom;
    std::function<void()> onClick_;
    Ref<Canvas> canvas_;
    Ref<RectTransform> strip_;
    Ref<RectTransform> edge_;
    Ref<RectTransform> badge_;
    Ref<Text> badgeLabel_;
    Ref<RectTransform> headlineBox_;
    Ref<Text> headline_;
    Ref<Button> button_;
    std::string headlineText_;
    float laidOutScale_ = 0.f;
};

}  // namespace engine
