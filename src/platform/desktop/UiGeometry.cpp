// UI items to quads.
#include "platform/desktop/UiGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/desktop/FontAtlas.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiSprite.h"

namespace engine {
namespace {

// Packs the clip as min x, min y, max x, max y, the layout AddQuad copies into each vertex.
// Unclipped items get bounds of plus and minus 1e9 pixels, so they need no separate flag.
glm::vec4 UiGeometryClip(const UiDrawItem& item) {
    if (!item.clipped) return {-1e9f, -1e9f, 1e9f, 1e9f};
    return {item.clip.min.x, item.clip.min.y, item.clip.max().x, item.clip.max().y};
}

// The focused input field this text belongs to, as its text (1) or its placeholder (2).
int UiGeometryCaretRole(const UiDrawItem& item) {
    // An item with no source object cannot be matched to a field, so it gets no caret.
    if (!item.source || !item.source->gameObject()) return 0;
    const TextInput* input = item.source->gameObject()->GetComponentInParent<TextInput>();
    if (!input || !input->isFocused()) return 0;
    // Identity is compared because other texts may sit under the same field; those fall through to
    // 0.
    if (input->textComponent.Get() == item.source) return 1;
    if (input->placeholder.Get() == item.source) return 2;
    return 0;
}

}  // namespace

// The constructor and destructor are defined here because the header only forward-declares
// UiDrawItem, and creating or destroying the vector needs the complete type.
UiGeometry::UiGeometry() : items_(std::make_unique<std::vector<UiDrawItem>>()) {}
// Only the object that installed the measure removes it, so destroying one that never ran AddScene
// leaves another's measure in place.
UiGeometry::~UiGeometry() {
    if (measureInstalled_) TextMeasure::Install({});  // the font goes with the renderer
}

// The first call captures the font by reference for the text measure, so that font has to outlive
// this object. The callback runs between two items and is expected to append to the stream;
// calling Clear from it would drop the items already added.
void UiGeometry::AddScene(const FontAtlas& font, float time, const std::function<void()>& underTopCanvases) {
    if (!measureInstalled_) {
        // Layouts sized to their text measure with the font they are drawn in, from now on.
        TextMeasure::Install(
            [&font](std::string_view text, float size) { return font.Layout(text, size).width(); });
        measureInstalled_ = true;
    }
    Clear();
    UiDrawList::Build(*items_);
    // Items come in canvas order, so the effects go in once, before the first top canvas's item.
    bool effectsAdded = !underTopCanvases;
    for (const UiDrawItem& item : *items_) {
        if (!effectsAdded && item.sortingOrder >= Canvas::kOverEffectsOrder) {
            underTopCanvases();
            effectsAdded = true;
        }
        AddItem(item, font, time);
    }
    // With no item at or above the threshold, or no items at all, the effects still go in once, on
    // top of everything.
    if (!effectsAdded) underTopCanvases();
}

void UiGeometry::Clear() {
    vertices_.clear();
    indices_.clear();
    pictureRuns_.clear();
}

// Appends four vertices and two triangles sharing the diagonal from corner 0 to corner 2. A quad
// from (10, 20) to (30, 60) has half (10, 20), and its local coordinates run from (-10, -20) to
// (10, 20). Exactly four vertices per call is what quadCount relies on.
void UiGeometry::AddQuad(glm::vec2 min, glm::vec2 max, const glm::vec4& color, const glm::vec4& params,
                         const glm::vec4& clip, glm::vec2 uv0, glm::vec2 uv1, const glm::vec4& color2) {
    // Taken before the vertices are pushed, so the indices point at this quad: the third quad
    // starts at vertex 8 and uses 8, 9, 10, 8, 10, 11.
    const auto base = static_cast<uint32_t>(vertices_.size());
    const glm::vec2 half = (max - min) * 0.5f;
    const glm::vec2 corners[4] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
    const float c = std::cos(turnAngle_), s = std::sin(turnAngle_);
    for (const glm::vec2& k : corners) {
        UiVertex v;
        v.position = min + (max - min) * k;
        if (turnAngle_ != 0.f) {
            // Only the corners turn: the shape's own coordinates (local, half) stay, so the
            // rounded corners, icons, fills and glyphs turn with the quad.
            const glm::vec2 d = v.position - turnCentre_;
            v.position = turnCentre_ + glm::vec2(c * d.x - s * d.y, s * d.x + c * d.y);
        }
        v.local = (k * 2.f - 1.f) * half;
        v.half = half;
        v.color = color;
        v.color2 = color2;
        v.params = params;
        v.clip = clip;
        v.uv = uv0 + (uv1 - uv0) * k;
        vertices_.push_back(v);
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Scales screen pixels to the size the font was baked at, then to the field's 0 to 1 range through
// kDistScale / 255. The same pixel width therefore takes a larger share of the field on smaller
// text. The negated comparisons also turn NaN into 0.
float UiGeometry::OutlineField(float pixels, float size) {
    if (!(pixels > 0.f) || !(size > 0.f)) return 0.f;
    const float field = pixels * (FontAtlas::kBakeEm / size) * FontAtlas::kDistScale / 255.f;
    return std::min(field, 0.6f);
}

float UiGeometry::TextSize(const UiDrawItem& item, const FontAtlas& font) {
    if (!item.autoSize) return item.fontSize;
    return font.FitSize(item.text, item.minSize, item.maxSize, item.rect.size);
}

// Chooses the quad's mode and shape from the sprite kind, then packs the fill into the same params
// vector. A kind that sets no shape leaves it at 0.
void UiGeometry::AddImage(const UiDrawItem& item, const glm::vec4& clip) {
    const UiSpriteKind kind = UiSprite::Resolve(item.sprite);
    glm::vec2 min = item.rect.min, max = item.rect.max();
    if (UiSprite::IsIcon(kind) || (item.preserveAspect && kind == UiSpriteKind::Circle)) {
        // Icons are square; a stretched rectangle centres the square in it.
        const float side = std::min(item.rect.size.x, item.rect.size.y);
        const glm::vec2 c = item.rect.center();
        min = c - side * 0.5f;
        max = c + side * 0.5f;
    }
    float mode = 0.f, shape = 0.f;
    switch (kind) {
        case UiSpriteKind::Rect:
            mode = float(UiQuadMode::Solid);
            break;
        case UiSpriteKind::Rounded:
        case UiSpriteKind::Circle:
        case UiSpriteKind::Pill:
            mode = float(UiQuadMode::Rounded);
            // The radius comes from the final min and max, after any squaring above, so an
            // aspect-preserving circle is rounded for its square and not for its full rectangle.
            shape = UiSprite::CornerRadius(kind, max.x - min.x, max.y - min.y);
            break;
        case UiSpriteKind::Coin:
            mode = float(UiQuadMode::Coin);
            break;
        case UiSpriteKind::Star:
            mode = float(UiQuadMode::Star);
            break;
        case UiSpriteKind::Gear:
            mode = float(UiQuadMode::Gear);
            break;
        case UiSpriteKind::Bag:
            mode = float(UiQuadMode::Bag);
            break;
        case UiSpriteKind::Arrow:
            mode = float(UiQuadMode::Arrow);
            break;
    }
    // Fill methods as packed for the shader: 0 is none of the handled ones, 1 horizontal, 2 radial
    // clockwise, 3 radial counter-clockwise.
    float method = 0.f;
    if (item.fillMethod == FillMethod::Horizontal) method = 1.f;
    if (item.fillMethod == FillMethod::Radial360) method = item.fillClockwise ? 2.f : 3.f;
    AddQuad(min, max, item.color, {mode, shape, item.fillAmount, method}, clip);
}

void UiGeometry::AddPicture(const UiDrawItem& item, const glm::vec4& clip) {
    // Without a texture the tint colour is drawn as a plain rectangle. No run is opened, and the
    // Solid mode does not need the picture bound at that point.
    if (!item.texture) {
        AddQuad(item.rect.min, item.rect.max(), item.color, {float(UiQuadMode::Solid), 0.f, 1.f, 0.f}, clip);
        return;
    }
    // The run is opened before its quad is added, so firstIndex is the quad's own first index: 12
    // when two quads precede it. Pictures A, A share one run even with text between them, while A,
    // B, A make three, because draw order has to be kept.
    if (pictureRuns_.empty() || pictureRuns_.back().texture != item.texture)
        pictureRuns_.push_back({indices_.size(), item.texture});
    // A picture's first row is its top: the texture's v runs down the rectangle.
    AddQuad(item.rect.min, item.rect.max(), item.color, {float(UiQuadMode::Picture), 0.f, 1.f, 0.f}, clip,
            glm::vec2(0.f, 1.f), glm::vec2(1.f, 0.f));
}

// Lays the text out once and uses that layout for the shadow, the glyphs and the caret, so they
// stay aligned. Quads go in back to front.
void UiGeometry::AddText(const UiDrawItem& item, const FontAtlas& font, const glm::vec4& clip, float time) {
    const float size = TextSize(item, font);
    if (!(size > 0.f)) return;
    // The alignment value is row times 3 plus column: 5 gives h = 2 (right) and v = 1. Reordering
    // the enum would break this.
    const int h = static_cast<int>(item.alignment) % 3, v = static_cast<int>(item.alignment) / 3;
    const TextLayout layout =
        font.Layout(item.text, size, item.autoSize || !item.wrap ? 0.f : item.rect.size.x);
    // The glyph list is a member so its capacity is reused from one text to the next.
    glyphs_.clear();
    font.Emit(layout, item.rect.min, item.rect.size, h, v, glyphs_);
    // All shadow quads precede all glyph quads, so a letter's shadow cannot cover its neighbour.
    // The blur grows with the offset: (3, 4) has length 5 and gives 3 pixels, while (1, 1) falls
    // back to the 1.5 minimum.
    if (item.effect == TextEffect::Shadow && item.effectColor.w > 0.f) {
        const glm::vec2 off = item.effectDistance;
        const float soft = UiGeometry::OutlineField(std::max(1.5f, glm::length(off) * 0.6f), size);
        for (const GlyphQuad& g : glyphs_)
            AddQuad(g.min + off, g.max + off, item.effectColor,
                    {float(UiQuadMode::TextShadow), soft, 1.f, 0.f}, clip, g.uv0, g.uv1);
    }
    // The outline is drawn within the glyph's own quad, through params and color2, and takes the
    // larger offset component: (2, -3) gives 3 pixels.
    float outline = 0.f;
    glm::vec4 outlineColor(0.f);
    if (item.effect == TextEffect::Outline && item.effectColor.w > 0.f) {
        outline =
            OutlineField(std::max(std::fabs(item.effectDistance.x), std::fabs(item.effectDistance.y)), size);
        outlineColor = item.effectColor;
    }
    for (const GlyphQuad& g : glyphs_)
        AddQuad(g.min, g.max, item.color, {float(UiQuadMode::Text), outline, 1.f, 0.f}, clip, g.uv0, g.uv1,
                outlineColor);

    // The caret shows for the first 0.6 of each unit of time: 2.5 shows it, 2.7 hides it. Negative
    // times count as 0.
    if (const int role = UiGeometryCaretRole(item); role != 0 && std::fmod(std::max(time, 0.f), 1.f) < 0.6f) {
        glm::vec2 at = font.EndOfText(layout, item.rect.min, item.rect.size, h, v);
        // For a placeholder the caret stands where typed text would begin under this alignment,
        // not after the placeholder's last glyph.
        if (role == 2)
            at.x = item.rect.min.x + (h == 0 ? 0.f : h == 1 ? item.rect.size.x * 0.5f : item.rect.size.x);
        // The caret is 6% of the em size but at least 2 pixels: size 20 gives 2, size 50 gives 3.
        const float w = std::max(2.f, size * 0.06f);
        glm::vec4 c = item.color;
        // Doubles the placeholder's alpha, up to 1, so the caret stands out from faint text: 0.4
        // becomes 0.8.
        if (role == 2) c.w = std::min(1.f, c.w * 2.f);
        AddQuad({at.x + w * 0.5f, at.y + font.descent() * size * 0.6f},
                {at.x + w * 1.5f, at.y + font.capHeight() * size * 1.15f}, c,
                {float(UiQuadMode::Solid), 0.f, 1.f, 0.f}, clip);
    }
}

// Sets the turn that AddQuad reads from the members, so each quad of the item, shadow and caret
// included, turns about the item's centre.
void UiGeometry::AddItem(const UiDrawItem& item, const FontAtlas& font, float time) {
    const glm::vec4 clip = UiGeometryClip(item);
    turnAngle_ = item.angle;
    turnCentre_ = item.rect.center();
    if (item.kind == UiDrawItem::Kind::Image)
        AddImage(item, clip);
    else if (item.kind == UiDrawItem::Kind::RawImage)
        AddPicture(item, clip);
    else
        AddText(item, font, clip, time);
    // Particles call AddQuad directly, also from the callback between two items, and would inherit
    // this item's turn without the reset.
    turnAngle_ = 0.f;
}

void UiGeometry::AddScreenParticles(std::span<const Particle> particles, const glm::mat4& toPixels,
                                    ParticleSprite sprite) {
    const glm::vec4 noClip(-1e9f, -1e9f, 1e9f, 1e9f);
    // The length of the matrix's first column is its scale along x, used for both directions, so
    // toPixels is expected to scale evenly.
    const float scale = glm::length(glm::vec3(toPixels[0]));
    for (const Particle& p : particles) {
        const glm::vec2 c = glm::vec2(toPixels * glm::vec4(p.position, 1.f));
        // The half size is at least 0.5, so a tiny particle still covers one pixel. Size 0.2 at
        // scale 100 gives a half size of 10.
        const float half = std::max(0.5f, p.size * scale * 0.5f);
        if (!(p.color.w > 0.f)) continue;
        // The coin keeps its full square: the shader narrows the face inside it as it turns.
        const glm::vec4 params =
            sprite == ParticleSprite::Coin
                ? glm::vec4(float(UiQuadMode::SpinningCoin), std::cos(p.spin), std::sin(p.spin), 0.f)
                : glm::vec4(float(UiQuadMode::Disc), 0.f, 1.f, 0.f);
        AddQuad(c - half, c + half, p.color, params, noClip);
    }
}

}  // namespace engine
