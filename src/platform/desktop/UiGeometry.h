// Turns the frame's UI draw list (and screen-space particles) into one vertex stream for the UI
// program: every rectangle, icon and glyph is a quad with its shape parameters, in draw order,
// so the UI is a single draw and the canvases' order is kept exactly. Pictures (raw images)
// sample a texture of their own: the stream is cut into runs only where that texture changes.
#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <vector>

#include "platform/desktop/FontAtlas.h"
#include "platform/render/ParticleSystem.h"

namespace engine {

// Only the .cpp sees the UI's headers: the UI's and the 3D text's alignment enums share a name.
struct UiDrawItem;
class RenderTexture;

enum class UiQuadMode {
    Solid = 0,
    Rounded = 1,
    Coin = 3,
    Star = 4,
    Gear = 5,
    Bag = 6,
    Arrow = 7,
    Text = 8,
    TextShadow = 9,
    Disc = 10,
    SpinningCoin = 11,  // params: mode, cos and sin of the turn
    Picture = 12        // the run's picture texture, tinted
};

// From firstIndex on (to the next run), the picture texture bound is this one.
struct UiPictureRun {
    size_t firstIndex = 0;
    std::shared_ptr<RenderTexture> texture;
};

struct UiVertex {
    glm::vec2 position{0.f};  // pixels, bottom-left origin
    glm::vec2 local{0.f};     // from the shape's centre, pixels
    glm::vec2 half{0.f};      // the shape's half size, pixels
    glm::vec4 color{1.f};
    glm::vec4 color2{0.f};  // text outline
    glm::vec4 params{0.f};  // mode, shape parameter, fill amount, fill method
    glm::vec4 clip{-1e9f, -1e9f, 1e9f, 1e9f};
    glm::vec2 uv{0.f};
};

class UiGeometry {
  public:
    UiGeometry();
    ~UiGeometry();
    void Clear();
    // Clear, then every item of the scene's UI draw list this frame; underTopCanvases (when set)
    // adds what goes between the canvases below Canvas::kOverEffectsOrder and those above.
    void AddScene(const FontAtlas& font, float time, const std::function<void()>& underTopCanvases = {});
    // time drives the text caret's blink.
    void AddItem(const UiDrawItem& item, const FontAtlas& font, float time);
    // Screen-space particles: positions map to pixels through toPixels.
    void AddScreenParticles(std::span<const Particle> particles, const glm::mat4& toPixels,
                            ParticleSprite sprite = ParticleSprite::Disc);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    // Empty when no picture is drawn; before the first run no quad samples a picture.
    const std::vector<UiPictureRun>& pictureRuns() const { return pictureRuns_; }
    int quadCount() const { return static_cast<int>(vertices_.size() / 4); }

    // The em size a text item is drawn at (its auto size when asked for).
    static float TextSize(const UiDrawItem& item, const FontAtlas& font);
    // Distance-field units for an outline of `pixels` at em size `size`; capped at the field's reach.
    static float OutlineField(float pixels, float size);

  private:
    void AddQuad(glm::vec2 min, glm::vec2 max, const glm::vec4& color, const glm::vec4& params,
                 const glm::vec4& clip, glm::vec2 uv0 = glm::vec2(0.f), glm::vec2 uv1 = glm::vec2(0.f),
                 const glm::vec4& color2 = glm::vec4(0.f));
    void AddImage(const UiDrawItem& item, const glm::vec4& clip);
    void AddPicture(const UiDrawItem& item, const glm::vec4& clip);
    void AddText(const UiDrawItem& item, const FontAtlas& font, const glm::vec4& clip, float time);

    std::vector<UiVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<UiPictureRun> pictureRuns_;
    std::vector<GlyphQuad> glyphs_;
    // The item being added turns its quads by this angle about this point (pixels).
    float turnAngle_ = 0.f;
    bool measureInstalled_ = false;
    glm::vec2 turnCentre_{0.f};
    std::unique_ptr<std::vector<UiDrawItem>> items_;
};

}  // namespace engine
