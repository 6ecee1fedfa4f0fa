// The game font as a signed-distance atlas (DejaVu Sans Bold through stb_truetype) and the text
// layout the UI and 3D labels share: one atlas serves every size, outlines and soft shadows.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct FontGlyph {
    float advance = 0.f;           // pen advance, em units
    glm::vec2 offset{0.f};         // quad's bottom-left from the pen on the baseline, em units, y up
    glm::vec2 size{0.f};           // quad size, em units (0 for blanks)
    glm::vec2 uv0{0.f}, uv1{0.f};  // uv0 bottom-left, uv1 top-right
    int glyphIndex = 0;
};

struct FontLine {
    size_t first = 0;  // range in TextLayout::codepoints
    size_t last = 0;
    float width = 0.f;  // em units
};

// Lines of one text at one size; positions come from Emit.
struct TextLayout {
    std::vector<char32_t> codepoints;
    std::vector<FontLine> lines;
    float size = 0.f;     // em size the text was laid out at (pixels or world units)
    float width() const;  // widest line, in the caller's units
    float height(float capHeight, float lineHeight) const;
};

struct GlyphQuad {
    glm::vec2 min{0.f}, max{0.f};  // caller's units, y up
    glm::vec2 uv0{0.f}, uv1{0.f};
};

class FontAtlas {
  public:
    static constexpr float kBakeEm = 48.f;     // glyphs are baked at this em size in pixels
    static constexpr int kPadding = 6;         // distance field reach, bake pixels
    static constexpr int kOnEdge = 180;        // field value on the outline
    static constexpr float kDistScale = 30.f;  // field units per bake pixel

    static const char* DefaultFontPath();

    // Bakes the glyphs the game uses (ASCII, Latin-1, a few symbols). False (logged) when the
    // file is missing or not a font; layout still works then with fixed-width blanks, so a
    // missing font package never crashes the game.
    bool Load(const std::string& path);
    bool loaded() const { return loaded_; }

    int atlasWidth() const { return width_; }
    int atlasHeight() const { return height_; }
    const std::vector<uint8_t>& atlas() const { return pixels_; }

    // Unknown code points fall back to '?'.
    const FontGlyph& Glyph(char32_t cp) const;
    bool HasGlyph(char32_t cp) const { return glyphs_.count(cp) != 0; }
    float Kerning(char32_t a, char32_t b) const;  // em units

    // Metrics in em units.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineHeight() const { return lineHeight_; }
    float capHeight() const { return capHeight_; }

    // Width of text on one line (no wrapping), em units at size 1.
    float MeasureLine(std::u32string_view text) const;
    // Splits at '\n' and, when wrapWidth > 0, at spaces so no line is wider than wrapWidth
    // (a single word longer than that stays whole).
    TextLayout Layout(std::string_view utf8, float size, float wrapWidth = 0.f) const;
    // The largest size in [minSize, maxSize] at which the text fits box (unwrapped).
    float FitSize(std::string_view utf8, float minSize, float maxSize, glm::vec2 box) const;

    // Glyph quads with the text aligned in box: h 0/1/2 = left/centre/right, v 0/1/2 =
    // top/middle/bottom (the middle centres capitals).
    void Emit(const TextLayout& layout, glm::vec2 boxMin, glm::vec2 boxSize, int h, int v,
              std::vector<GlyphQuad>& out) const;
    // The pen position after the last glyph, where a caret goes (same placement as Emit).
    glm::vec2 EndOfText(const TextLayout& layout, glm::vec2 boxMin, glm::vec2 boxSize, int h, int v) const;

  private:
    float FirstBaseline(const TextLayout& layout, glm::vec2 boxMin, glm::vec2 boxSize, int v) const;
    float LineStart(const FontLine& line, float size, glm::vec2 boxMin, glm::vec2 boxSize, int h) const;

    std::vector<uint8_t> fontData_;
    std::vector<uint8_t> pixels_;
    std::unordered_map<char32_t, FontGlyph> glyphs_;
    std::unordered_map<uint64_t, float> kerning_;
    FontGlyph blank_;
    int width_ = 0, height_ = 0;
    float ascent_ = 0.93f, descent_ = -0.24f, lineHeight_ = 1.17f, capHeight_ = 0.73f;
    bool loaded_ = false;
};

}  // namespace engine
