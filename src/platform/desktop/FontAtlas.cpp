// Baking the distance-field atlas and laying out lines of text.
#include "platform/desktop/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"
#include "platform/ui/Utf8.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {
namespace {

// Bakes a fixed set of characters from a font file into one distance-field texture and lays out,
// fits and places text with the metrics taken from it. Load fills the glyph and kerning tables;
// Layout cuts decoded text into lines, and Emit turns those lines into textured quads. Metrics and
// line widths are kept in ems and are multiplied by the text size only when a length is needed, so
// one atlas serves every size. Box coordinates have y pointing up, and a baseline moves down by
// subtraction.
std::vector<char32_t> FontAtlasCharset() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (char32_t c : {0x2026u, 0x20ACu, 0x2022u, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u,
                       0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du})
        cps.push_back(c);
    return cps;
}

// The first character fills the high half, so the key depends on order: "AV" and "VA" kern
// separately.
uint64_t FontAtlasPairKey(char32_t a, char32_t b) {
    return (uint64_t(a) << 32) | uint64_t(b);
}

}  // namespace

float TextLayout::width() const {
    float w = 0.f;
    for (const FontLine& l : lines) w = std::max(w, l.width);
    return w * size;
}

// Measures from the top of the first line's capitals to the last baseline, leaving descenders out.
// With capitals of 0.7, a line height of 1.2 and three lines at size 10 this is (0.7 + 2.4) * 10 =
// 31.
float TextLayout::height(float capHeight, float lineHeight) const {
    if (lines.empty()) return 0.f;
    return (capHeight + float(lines.size() - 1) * lineHeight) * size;
}

const char* FontAtlas::DefaultFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

bool FontAtlas::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("font not found: " + path + " (install fonts-dejavu-core); text is left out");
        return false;
    }
    fontData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // stb_truetype trusts its input, so anything without a font signature is turned away first.
    auto tagIs = [&](const char* tag) {
        return fontData_.size() >= 12 && std::equal(tag, tag + 4, fontData_.begin());
    };
    // tagIs compares four bytes by pointer, so the zero bytes in the first tag count as data and
    // do not end it.
    const bool signed_ = tagIs("\x00\x01\x00\x00") || tagIs("true") || tagIs("OTTO") || tagIs("ttcf");
    const int offset = signed_ ? stbtt_GetFontOffsetForIndex(fontData_.data(), 0) : -1;
    stbtt_fontinfo info;
    if (offset < 0 || !stbtt_InitFont(&info, fontData_.data(), offset)) {
        Log::Error("not a usable TrueType font: " + path);
        fontData_.clear();
        return false;
    }
    // Turns font units into ems: in a font of 2000 units per em, an advance of 1000 becomes 0.5.
    const float emScale = stbtt_ScaleForMappingEmToPixels(&info, 1.f);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    ascent_ = asc * emScale;
    descent_ = desc * emScale;
    // The descent is negative below the baseline, so subtracting it adds to the height: 1600, -400
    // and no gap at 2000 units per em give 1.0.
    lineHeight_ = (asc - desc + gap) * emScale;
    int x0, y0, x1, y1;
    if (stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1)) capHeight_ = y1 * emScale;

    // Shelf packing into a fixed-width atlas; the height grows to fit.
    const float bakeScale = stbtt_ScaleForMappingEmToPixels(&info, kBakeEm);
    width_ = 1024;
    struct Baked {
        char32_t cp;
        unsigned char* bitmap;
        int w, h, xoff, yoff, x, y;
    };
    std::vector<Baked> baked;
    int penX = 1, penY = 1, shelf = 0;
    for (char32_t cp : FontAtlasCharset()) {
        const int gi = stbtt_FindGlyphIndex(&info, int(cp));
        // Glyph 0 is the font's missing-character box. Skipping it leaves the character out of the
        // table, so Glyph can fall back to the question mark; the space is kept regardless because
        // text needs its advance.
        if (gi == 0 && cp != ' ') continue;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, gi, &adv, &lsb);
        FontGlyph g;
        g.advance = adv * emScale;
        g.glyphIndex = gi;
        Baked b{cp, nullptr, 0, 0, 0, 0, 0, 0};
        // Null for a glyph without an outline, such as the space. It still gets a table entry for
        // its advance, but takes no room in the atlas.
        b.bitmap = stbtt_GetGlyphSDF(&info, bakeScale, gi, kPadding, kOnEdge, kDistScale, &b.w, &b.h, &b.xoff,
                                     &b.yoff);
        if (b.bitmap) {
            // Glyphs keep a one-pixel gap so that filtering does not pick up a neighbour. At penX
            // 1000 a glyph 30 wide would need 1031 of 1024 pixels, so it opens a new shelf below
            // the tallest glyph of this one.
            if (penX + b.w + 1 > width_) {
                penX = 1;
                penY += shelf + 1;
                shelf = 0;
            }
            b.x = penX;
            b.y = penY;
            penX += b.w + 1;
            shelf = std::max(shelf, b.h);
            // stb's offsets are y-down from the baseline in bake pixels.
            g.offset = {b.xoff / kBakeEm, -(b.yoff + b.h) / kBakeEm};
            g.size = {b.w / kBakeEm, b.h / kBakeEm};
        }
        glyphs_[cp] = g;
        baked.push_back(b);
    }
    // Grows to a power of two: penY 300 with a shelf of 70 needs 371 rows and gets 512.
    height_ = 1;
    while (height_ < penY + shelf + 1) height_ *= 2;
    pixels_.assign(size_t(width_) * size_t(height_), 0);
    // A second pass, because both the pixel buffer and the v coordinates depend on the final
    // height.
    for (const Baked& b : baked) {
        if (!b.bitmap) continue;
        // Row 0 of the atlas is the bottom of the texture, so glyph rows go in flipped.
        for (int r = 0; r < b.h; ++r)
            std::copy_n(b.bitmap + size_t(r) * b.w, b.w,
                        &pixels_[size_t(b.y + (b.h - 1 - r)) * width_ + b.x]);
        FontGlyph& g = glyphs_[b.cp];
        g.uv0 = {float(b.x) / width_, float(b.y) / height_};
        g.uv1 = {float(b.x + b.w) / width_, float(b.y + b.h) / height_};
        stbtt_FreeSDF(b.bitmap, nullptr);
    }
    // Only ASCII pairs are tried, which keeps the square loop small. Pairs without kerning are not
    // stored, and Kerning reads their absence as zero.
    for (const auto& [a, ga] : glyphs_) {
        if (a >= 128) continue;
        for (const auto& [b, gb] : glyphs_) {
            if (b >= 128) continue;
            const int k = stbtt_GetGlyphKernAdvance(&info, ga.glyphIndex, gb.glyphIndex);
            if (k != 0) kerning_[FontAtlasPairKey(a, b)] = k * emScale;
        }
    }
    blank_.advance = 0.5f;
    loaded_ = true;
    return true;
}

const FontGlyph& FontAtlas::Glyph(char32_t cp) const {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    if (auto it = glyphs_.find(U'?'); it != glyphs_.end()) return it->second;
    return blank_;
}

float FontAtlas::Kerning(char32_t a, char32_t b) const {
    auto it = kerning_.find(FontAtlasPairKey(a, b));
    return it == kerning_.end() ? 0.f : it->second;
}

// Kerning is added only between neighbours inside the view, so nothing is added after the last
// character. Emit steps its pen by the same rule; change both together or alignment drifts from
// the drawn text.
float FontAtlas::MeasureLine(std::u32string_view text) const {
    float w = 0.f;
    for (size_t i = 0; i < text.size(); ++i) {
        w += Glyph(text[i]).advance;
        if (i + 1 < text.size()) w += Kerning(text[i], text[i + 1]);
    }
    return w;
}

TextLayout FontAtlas::Layout(std::string_view utf8, float size, float wrapWidth) const {
    TextLayout out;
    out.size = size;
    out.codepoints = Utf8::Decode(utf8);
    const auto& cps = out.codepoints;
    const std::u32string_view all(cps.data(), cps.size());
    // Zero means no wrapping. Otherwise the limit is in ems, like the measured widths: 200 wide at
    // size 40 allows 5.
    const float wrapEm = (wrapWidth > 0.f && size > 0.f) ? wrapWidth / size : 0.f;
    size_t start = 0;
    // Less-or-equal lets empty text produce one empty line, and a trailing newline produce an
    // empty last line.
    while (start <= cps.size()) {
        size_t end = start;
        while (end < cps.size() && cps[end] != U'\n') ++end;
        // [start, end) is one paragraph; break it at spaces when it is too wide.
        size_t lineStart = start;
        while (true) {
            size_t lineEnd = end;
            // Takes the last space whose preceding text fits. With a limit of 5 and characters 1
            // em wide, "aa bb cc" measures 8, the spaces at 2 and 5 both fit, and the line becomes
            // [0, 5) with the next starting at 6.
            if (wrapEm > 0.f && MeasureLine(all.substr(lineStart, end - lineStart)) > wrapEm) {
                size_t lastFit = std::u32string_view::npos;
                for (size_t i = lineStart; i < end; ++i)
                    if (cps[i] == U' ' && MeasureLine(all.substr(lineStart, i - lineStart)) <= wrapEm)
                        lastFit = i;
                if (lastFit == std::u32string_view::npos)  // a long first word: break after it
                    for (size_t i = lineStart; i < end; ++i)
                        if (cps[i] == U' ') {
                            lastFit = i;
                            break;
                        }
                // Without any space lineEnd stays at the paragraph's end, and the single word runs
                // over the limit.
                if (lastFit != std::u32string_view::npos) lineEnd = lastFit;
            }
            out.lines.push_back(
                FontLine{lineStart, lineEnd, MeasureLine(all.substr(lineStart, lineEnd - lineStart))});
            if (lineEnd >= end) break;
            lineStart = lineEnd + 1;  // the space the line broke at is dropped
        }
        if (end >= cps.size()) break;
        start = end + 1;
    }
    return out;
}

float FontAtlas::FitSize(std::string_view utf8, float minSize, float maxSize, glm::vec2 box) const {
    // Written as a negation so that a NaN limit is caught too; std::clamp below needs its bounds
    // in order.
    if (!(maxSize >= minSize)) maxSize = minSize;
    const TextLayout unit = Layout(utf8, 1.f);
    const float w = unit.width(), h = unit.height(capHeight_, lineHeight_);
    float size = maxSize;
    // Width and height grow linearly with size, so the fit is a division, not a search.
    if (w > 0.f) size = std::min(size, box.x / w);
    // For text 8 ems wide and 0.7 high in a 200 by 50 box, the width allows 25 and the height
    // about 71, so 25 wins unless maxSize is lower.
    if (h > 0.f) size = std::min(size, box.y / h);
    // An infinite maxSize with an infinite box would otherwise come through as infinity.
    if (!std::isfinite(size)) size = minSize;
    return std::clamp(size, minSize, maxSize);
}

// v is 0 for top, 2 for bottom and anything else for the middle. Bottom puts the last line's
// descent on the box edge and climbs n - 1 lines from there. The middle centres the capitals: a
// box from 0 to 100, size 10 and capitals of 0.7 give 50 + 3.5 - 7 = 46.5, so they span 46.5 to
// 53.5.
float FontAtlas::FirstBaseline(const TextLayout& layout, glm::vec2 boxMin, glm::vec2 boxSize, int v) const {
    const float s = layout.size;
    const float n = float(std::max<size_t>(layout.lines.size(), 1));
    const float top = boxMin.y + boxSize.y;
    if (v == 0) return top - ascent_ * s;
    if (v == 2) return boxMin.y - descent_ * s + (n - 1.f) * lineHeight_ * s;
    const float block = (capHeight_ + (n - 1.f) * lineHeight_) * s;
    return boxMin.y + boxSize.y * 0.5f + block * 0.5f - capHeight_ * s;
}

// h is 0 for left, 2 for right and anything else for centred. A centred line wider than its box
// hangs over equally on both sides: 120 in a box of 100 starts at -10.
float FontAtlas::LineStart(const FontLine& line, float size, glm::vec2 boxMin, glm::vec2 boxSize,
                           int h) const {
    const float w = line.width * size;
    if (h == 0) return boxMin.x;
    if (h == 2) return boxMin.x + boxSize.x - w;
    return boxMin.x + (boxSize.x - w) * 0.5f;
}

// Appends to out without clearing it, so several texts can share one list. Characters with no
// bitmap give no quad but still move the pen.
void FontAtlas::Emit(const TextLayout& layout, glm::vec2 boxMin, glm::vec2 boxSize, int h, int v,
                     std::vector<GlyphQuad>& out) const {
    const float s = layout.size;
    float baseline = FirstBaseline(layout, boxMin, boxSize, v);
    for (const FontLine& line : layout.lines) {
        float pen = LineStart(line, s, boxMin, boxSize, h);
        for (size_t i = line.first; i < line.last; ++i) {
            const char32_t cp = layout.codepoints[i];
            const FontGlyph& g = Glyph(cp);
            if (g.size.x > 0.f) {
                GlyphQuad q;
                q.min = {pen + g.offset.x * s, baseline + g.offset.y * s};
                q.max = q.min + g.size * s;
                q.uv0 = g.uv0;
                q.uv1 = g.uv1;
                out.push_back(q);
            }
            pen += g.advance * s;
            if (i + 1 < line.last) pen += Kerning(cp, layout.codepoints[i + 1]) * s;
        }
        baseline -= lineHeight_ * s;
    }
}

// Finds the pen position after the last character by repeating Emit's alignment, using the stored
// line width instead of walking the glyphs. A layout with no lines gets the place where an empty
// line would start.
glm::vec2 FontAtlas::EndOfText(const TextLayout& layout, glm::vec2 boxMin, glm::vec2 boxSize, int h,
                               int v) const {
    const float s = layout.size;
    const float baseline = FirstBaseline(layout, boxMin, boxSize, v);
    if (layout.lines.empty()) return {LineStart(FontLine{}, s, boxMin, boxSize, h), baseline};
    const FontLine& last = layout.lines.back();
    const float x = LineStart(last, s, boxMin, boxSize, h) + last.width * s;
    return {x, baseline - float(layout.lines.size() - 1) * lineHeight_ * s};
}

}  // namespace engine
