// Text layout over the real game font: sizes, alignment, wrapping, fitting and bad input.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop/FontAtlas.h"

namespace {

using engine::FontAtlas;
using engine::GlyphQuad;
using engine::TextLayout;

// Loads the default font once for the suite and checks metrics, layout, placement and size fitting
// against it. Text goes through Layout to get lines and widths, then EndOfText or Emit places that
// layout in a box. The tests share one static FontAtlas, and each is skipped if it did not load.
// Loading failures are tested outside the fixture, so that test runs even where the font is not
// installed.
class FontAtlasTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        font = new FontAtlas();
        // The result is not checked here; SetUp asks loaded() before each test and skips when it
        // is false.
        font->Load(FontAtlas::DefaultFontPath());
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }
    void SetUp() override {
        if (!font->loaded()) GTEST_SKIP() << "DejaVu Sans Bold is not installed (fonts-dejavu-core)";
    }
    static FontAtlas* font;
};
FontAtlas* FontAtlasTest::font = nullptr;

TEST_F(FontAtlasTest, AtlasHoldsTheGameGlyphsAndMetricsAreSane) {
    for (char32_t cp : {U'A', U'x', U'0', U'+', U'é', U'€', U'…'})
        EXPECT_TRUE(font->HasGlyph(cp)) << uint32_t(cp);
    EXPECT_GT(font->ascent(), font->capHeight());
    EXPECT_LT(font->descent(), 0.f);
    // descent is negative, so subtracting it adds the part below the baseline. A line must be at
    // least that tall or neighbouring lines would overlap; the small slack is for rounding.
    EXPECT_GT(font->lineHeight(), font->ascent() - font->descent() - 1e-4f);
    EXPECT_EQ(font->atlas().size(), size_t(font->atlasWidth()) * size_t(font->atlasHeight()));
    const auto& g = font->Glyph(U'H');
    EXPECT_LT(g.uv0.x, g.uv1.x);
    EXPECT_LT(g.uv0.y, g.uv1.y);
}

TEST_F(FontAtlasTest, WidthGrowsLinearlyWithSize) {
    const float w10 = font->Layout("Level 12", 10.f).width();
    const float w40 = font->Layout("Level 12", 40.f).width();
    EXPECT_GT(w10, 0.f);
    EXPECT_NEAR(w40, 4.f * w10, 1e-3f * w40);
}

TEST_F(FontAtlasTest, KerningTightensKnownPairs) {
    // Measured as one string the pair can be kerned, while measured separately the letters cannot.
    const float pair = font->MeasureLine(U"AV");
    const float apart = font->MeasureLine(U"A") + font->MeasureLine(U"V");
    EXPECT_LT(pair, apart);
}

TEST_F(FontAtlasTest, UnknownAndMalformedTextFallsBackWithoutCrashing) {
    // A code point the atlas lacks draws as '?'; broken UTF-8 bytes are dropped.
    EXPECT_FLOAT_EQ(font->MeasureLine(U"\U0001F600"), font->MeasureLine(U"?"));
    // The literal is split because a hex escape takes every hex digit that follows: joined up, b
    // would become part of the \xfe escape.
    const TextLayout broken = font->Layout(std::string("a\xff\xfe"
                                                       "b"),
                                           20.f);
    EXPECT_EQ(broken.codepoints.size(), 2u);
    const TextLayout empty = font->Layout("", 20.f);
    // Empty text still has one line, of zero width, so code that reads the first line needs no
    // special case.
    ASSERT_EQ(empty.lines.size(), 1u);
    EXPECT_FLOAT_EQ(empty.width(), 0.f);
    std::vector<GlyphQuad> quads;
    font->Emit(empty, {0.f, 0.f}, {100.f, 100.f}, 1, 1, quads);
    EXPECT_TRUE(quads.empty());
}

TEST_F(FontAtlasTest, NewlinesAndWrappingMakeLines) {
    // The final newline opens a third, empty line.
    EXPECT_EQ(font->Layout("one\ntwo\n", 20.f).lines.size(), 3u);
    // The limit is 70% of the width of the first two words, so they cannot share a line and at
    // least one wrap is certain.
    const float wrap = font->Layout("Collect coins", 30.f).width() * 0.7f;
    const TextLayout wrapped = font->Layout("Collect coins to unlock skins", 30.f, wrap);
    ASSERT_GE(wrapped.lines.size(), 2u);
    // Line widths are stored for a font size of 1 and must be multiplied by the size, whereas
    // width() is already scaled.
    for (const auto& line : wrapped.lines) EXPECT_LE(line.width * 30.f, wrap + 1e-3f);
    // A single word wider than the box stays whole rather than looping or splitting letters.
    const TextLayout word = font->Layout("Unbreakable", 30.f, 5.f);
    EXPECT_EQ(word.lines.size(), 1u);
}

TEST_F(FontAtlasTest, AlignmentPlacesTheLineInTheBox) {
    const TextLayout t = font->Layout("Play", 50.f);
    const glm::vec2 min{100.f, 200.f}, size{400.f, 120.f};
    struct Case {
        // 0 is left, 1 is centre and 2 is right.
        int h;
        float expectLeft;
    } cases[] = {{0, min.x}, {1, min.x + (size.x - t.width()) * 0.5f}, {2, min.x + size.x - t.width()}};
    for (const Case& c : cases) {
        // The returned x is the right end of the text, so taking off the width recovers where the
        // line starts.
        const glm::vec2 end = font->EndOfText(t, min, size, c.h, 1);
        EXPECT_NEAR(end.x - t.width(), c.expectLeft, 1e-3f) << "h=" << c.h;
    }
    // Middle alignment centres the capitals vertically.
    std::vector<GlyphQuad> quads;
    // The returned y is the baseline, with y growing upwards. Half the capital height above it
    // must land on the middle of the box, 200 + 60 = 260.
    const glm::vec2 baseline = font->EndOfText(t, min, size, 1, 1);
    EXPECT_NEAR(baseline.y + font->capHeight() * 50.f * 0.5f, min.y + size.y * 0.5f, 1e-3f);
    // Top and bottom keep the text inside the box.
    EXPECT_LE(font->EndOfText(t, min, size, 1, 0).y + font->ascent() * 50.f, min.y + size.y + 1e-3f);
    // In the last argument 0 is top, 1 middle and 2 bottom. The descent is negative, so adding it
    // gives the lowest point of the text.
    EXPECT_GE(font->EndOfText(t, min, size, 1, 2).y + font->descent() * 50.f, min.y - 1e-3f);
}

TEST_F(FontAtlasTest, FitSizeIsTheLargestSizeThatFitsWithinTheLimits) {
    const glm::vec2 box{300.f, 100.f};
    const float s = font->FitSize("1,250,000", 10.f, 200.f, box);
    const TextLayout t = font->Layout("1,250,000", s);
    EXPECT_LE(t.width(), box.x + 1e-2f);
    EXPECT_LE(t.height(font->capHeight(), font->lineHeight()), box.y + 1e-2f);
    // Fitting alone would be met by any small size. One side must also come within half a unit of
    // the box, which shows the size could hardly grow.
    EXPECT_TRUE(std::fabs(t.width() - box.x) < 0.5f ||
                std::fabs(t.height(font->capHeight(), font->lineHeight()) - box.y) < 0.5f);
    EXPECT_FLOAT_EQ(font->FitSize("x", 10.f, 40.f, {1000.f, 1000.f}), 40.f);  // capped by maxSize
    EXPECT_FLOAT_EQ(font->FitSize("a very long label indeed", 12.f, 40.f, {10.f, 10.f}),
                    12.f);  // never below minSize
    // Empty text in an empty box gives no ratio to work from, so the minimum size is expected.
    EXPECT_FLOAT_EQ(font->FitSize("", 12.f, 40.f, {0.f, 0.f}), 12.f);
}

TEST(FontAtlasLoad, MissingOrBogusFontIsRefusedAndLayoutStillWorks) {
    FontAtlas f;
    EXPECT_FALSE(f.Load("/nonexistent/font.ttf"));
    // On Linux this file exists and can be read, but its bytes are no font, so it tests the
    // parsing rather than the opening.
    EXPECT_FALSE(f.Load("/proc/self/cmdline"));
    EXPECT_FALSE(f.loaded());
    const TextLayout t = f.Layout("12", 10.f);
    EXPECT_EQ(t.lines.size(), 1u);
    std::vector<GlyphQuad> quads;
    // Without a font, layout still reports a line, but there are no glyphs to draw, so no quads
    // may come out.
    f.Emit(t, {0.f, 0.f}, {10.f, 10.f}, 1, 1, quads);
    EXPECT_TRUE(quads.empty());
}

}  // namespace
