// Root of a UI tree: a screen-space canvas covering the whole window, laid out in reference
// units (1080x1920 for the game's portrait screens) and scaled to the actual screen.
#pragma once
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/Component.h"

namespace engine {

class Transform;

class Canvas : public Component {
  public:
    enum class RenderMode { ScreenSpace };
    // How reference units map to pixels.
    //   Width:  scale = screenWidth / referenceWidth.
    //   Height: scale = screenHeight / referenceHeight.
    //   Expand: the smaller of the two, so the whole reference area is always on screen and the
    //           canvas grows along the other axis (tall phones get more height, a landscape
    //           desktop window more width). The default: a portrait layout never leaves the window.
    enum class ScaleMatch { Width, Height, Expand };

    Canvas();
    ~Canvas() override;
    // Every canvas in existence, in creation order (layout and input ask every frame).
    static const std::vector<Canvas*>& All();

    RenderMode renderMode = RenderMode::ScreenSpace;
    int sortingOrder = 0;  // higher draws later and takes the pointer first
    // Canvases from this order up draw over the screen-space effects (the coin flight): the
    // full-screen ones an effect must never show through, like an ad.
    static constexpr int kOverEffectsOrder = 500;
    // Drawn over the game without being part of it (the volume indicator): the scene's
    // fingerprint leaves it out, so a run hashes alike with and without it.
    bool overlay = false;
    glm::vec2 referenceResolution{1080.f, 1920.f};
    ScaleMatch match = ScaleMatch::Expand;

    // Pixels per reference unit for the current screen size.
    float scaleFactor() const;
    // The screen's size in reference units: the rectangle that anchors of top-level elements
    // refer to.
    glm::vec2 sizeInUnits() const;
    glm::vec2 ScreenToCanvas(glm::vec2 pixels) const { return pixels / scaleFactor(); }
    glm::vec2 CanvasToScreen(glm::vec2 units) const { return units * scaleFactor(); }

    // A strip along the screen's bottom that something drawn over the canvases below `belowOrder`
    // takes (the ad banner): those lay out above it, as above a phone's system bar. 0 pixels: none.
    static void SetBottomInset(float pixels, int belowOrder);
    static float bottomInsetPixels() { return insetPixels_; }
    // This canvas' layout rectangle in reference units: the screen, less the inset if it applies.
    struct LayoutArea {
        glm::vec2 min;
        glm::vec2 size;
    };
    LayoutArea layoutArea() const;

    // The outermost canvas above (or on) `t`; a canvas nested in another is laid out and sorted
    // as part of its outer one. Null when `t` is not under a canvas.
    static Canvas* RootOf(const Transform* t);
    bool isRootCanvas() const;

  private:
    static inline float insetPixels_ = 0.f;
    static inline int insetBelowOrder_ = 0;
};

}  // namespace engine
