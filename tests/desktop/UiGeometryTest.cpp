// The UI draw list as quads for the UI program: shapes, fills, text effects, the caret, the
// order of canvases and screen particles.
#include <gtest/gtest.h>

#include "../ui/UiScene.h"
#include "platform/desktop/FontAtlas.h"
#include "platform/desktop/UiGeometry.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiSprite.h"

namespace {

using engine::UiDrawItem;
using engine::UiGeometry;
using engine::UiQuadMode;

// Turns draw items, particles and whole scenes into quads and checks the vertices the UI shader
// will receive. A quad is four vertices and six indices, so quad q starts at vertex q * 4 and
// index q * 6. AddItem and AddScreenParticles append to what is there, Clear empties it, and
// AddScene starts afresh. The font atlas is shared through a static pointer, and tests that need
// real glyphs skip when it did not load. The picture fixture further down reuses all this to check
// where the draw is split between textures.
class UiGeometryTest : public uitest::UiTest {
  protected:
    // Runs once for each suite built on this fixture, so the picture suite, which inherits it,
    // loads its own atlas. The result of Load is not checked here; tests that measure glyphs ask
    // loaded() instead.
    static void SetUpTestSuite() {
        font = new engine::FontAtlas();
        font->Load(engine::FontAtlas::DefaultFontPath());
    }
    static void TearDownTestSuite() {
        delete font;
        // The pointer is static and shared with the derived suite, so it must not keep pointing at
        // a deleted atlas between suites.
        font = nullptr;
    }
    static UiDrawItem ImageItem(const char* sprite, engine::Rect rect) {
        UiDrawItem item;
        item.kind = UiDrawItem::Kind::Image;
        item.sprite = sprite;
        item.rect = rect;
        return item;
    }
    static UiDrawItem TextItem(const char* text) {
        UiDrawItem item;
        item.kind = UiDrawItem::Kind::Text;
        item.text = text;
        item.rect = {{0.f, 0.f}, {600.f, 100.f}};
        item.fontSize = 40.f;
        // With no effect a visible letter is exactly one quad, which keeps the expected counts
        // simple. Tests of outlines and shadows set the effect on the returned item.
        item.effect = engine::TextEffect::None;
        return item;
    }
    // The mode travels as a float in params.x, so callers compare it with the enum value cast to
    // float. Reading the first of the quad's four vertices is enough here.
    static float Mode(const UiGeometry& g, int quad) { return g.vertices()[size_t(quad) * 4].params.x; }
    static engine::FontAtlas* font;
    UiGeometry geometry;
};
engine::FontAtlas* UiGeometryTest::font = nullptr;

TEST_F(UiGeometryTest, SpritesBecomeShapeQuadsAndIconsStaySquare) {
    // The icon names are the content's: registered as the game registers them.
    engine::UiSprite::Register("coin", engine::UiSpriteKind::Coin);
    geometry.AddItem(ImageItem("rounded", {{10.f, 20.f}, {300.f, 100.f}}), *font, 0.f);
    geometry.AddItem(ImageItem("coin", {{0.f, 0.f}, {200.f, 100.f}}), *font, 0.f);
    geometry.AddItem(ImageItem("unknown", {{0.f, 0.f}, {50.f, 50.f}}), *font, 0.f);
    ASSERT_EQ(geometry.quadCount(), 3);
    ASSERT_EQ(geometry.indices().size(), 18u);
    EXPECT_EQ(Mode(geometry, 0), float(UiQuadMode::Rounded));
    EXPECT_GT(geometry.vertices()[0].params.y, 0.f);
    // Vertex 0 is the corner with the smallest x and y, and vertex 2 is the one opposite: 10 + 300
    // = 310 and 20 + 100 = 120. The half size is measured from the centre, hence 150 by 50.
    EXPECT_EQ(geometry.vertices()[0].position, glm::vec2(10.f, 20.f));
    EXPECT_EQ(geometry.vertices()[2].position, glm::vec2(310.f, 120.f));
    EXPECT_EQ(geometry.vertices()[0].half, glm::vec2(150.f, 50.f));
    // The coin is a centred square in its wide rectangle.
    EXPECT_EQ(Mode(geometry, 1), float(UiQuadMode::Coin));
    // The side is the shorter edge, 100, and the spare width is split evenly: (200 - 100) / 2 =
    // 50, so the coin spans x from 50 to 150.
    EXPECT_EQ(geometry.vertices()[4].position, glm::vec2(50.f, 0.f));
    EXPECT_EQ(geometry.vertices()[6].position, glm::vec2(150.f, 100.f));
    // A name nobody registered still draws, as a plain solid rectangle.
    EXPECT_EQ(Mode(geometry, 2), float(UiQuadMode::Solid));
}

TEST_F(UiGeometryTest, ScreenParticlesAreDiscsOrTurningCoinsAndFadedOnesAreSkipped) {
    std::vector<engine::Particle> particles(3);
    particles[0].position = {100.f, 200.f, 0.f};
    particles[0].size = 40.f;
    particles[0].spin = 0.f;  // face on
    particles[1].position = {300.f, 200.f, 0.f};
    particles[1].size = 40.f;
    particles[1].spin = 1.5707964f;       // edge on
    particles[2].color = glm::vec4(0.f);  // faded out: not drawn
    geometry.AddScreenParticles(particles, glm::mat4(1.f));
    geometry.AddScreenParticles(particles, glm::mat4(1.f), engine::ParticleSprite::Coin);
    // Two visible particles in each of two calls. Quads 0 and 1 are the discs, 2 and 3 the coins,
    // so the face-on coin is quad 2 and the edge-on one quad 3.
    ASSERT_EQ(geometry.quadCount(), 4);
    EXPECT_EQ(Mode(geometry, 0), float(UiQuadMode::Disc));
    EXPECT_EQ(Mode(geometry, 2), float(UiQuadMode::SpinningCoin));
    EXPECT_EQ(Mode(geometry, 3), float(UiQuadMode::SpinningCoin));
    // The turn travels as its cosine and sine; the fill method stays off.
    const glm::vec4 face = geometry.vertices()[2 * 4].params;
    const glm::vec4 edge = geometry.vertices()[3 * 4].params;
    // Cosine in y and sine in z: a spin of 0 gives (1, 0), a quarter turn gives (0, 1).
    EXPECT_FLOAT_EQ(face.y, 1.f);
    EXPECT_NEAR(face.z, 0.f, 1e-6f);
    EXPECT_NEAR(edge.y, 0.f, 1e-6f);
    EXPECT_FLOAT_EQ(edge.z, 1.f);
    EXPECT_EQ(face.w, 0.f);
    // The quad keeps the coin's full size at any turn: the shader narrows the face inside it.
    EXPECT_FLOAT_EQ(geometry.vertices()[3 * 4].half.x, 20.f);
    EXPECT_FLOAT_EQ(geometry.vertices()[3 * 4].half.y, 20.f);
}

TEST_F(UiGeometryTest, FillsAndClipsTravelWithTheQuad) {
    UiDrawItem bar = ImageItem("", {{0.f, 0.f}, {100.f, 10.f}});
    bar.fillMethod = engine::FillMethod::Horizontal;
    bar.fillAmount = 0.25f;
    bar.clipped = true;
    bar.clip = {{5.f, 5.f}, {20.f, 30.f}};
    UiDrawItem pie = ImageItem("circle", {{0.f, 0.f}, {40.f, 40.f}});
    pie.fillMethod = engine::FillMethod::Radial360;
    pie.fillAmount = 0.5f;
    pie.fillClockwise = false;
    geometry.AddItem(bar, *font, 0.f);
    geometry.AddItem(pie, *font, 0.f);
    // For an image, params.z is the filled share and params.w tells the shader how to fill: 1 for
    // horizontal here, 3 for the pie below.
    EXPECT_EQ(geometry.vertices()[0].params.z, 0.25f);
    EXPECT_EQ(geometry.vertices()[0].params.w, 1.f);
    // The item gives its clip as a corner and a size, the vertex as two corners: 5 + 20 = 25 and 5
    // + 30 = 35.
    EXPECT_EQ(geometry.vertices()[0].clip, glm::vec4(5.f, 5.f, 25.f, 35.f));
    EXPECT_EQ(geometry.vertices()[4].params.w, 3.f);  // radial, anticlockwise
    EXPECT_LT(geometry.vertices()[4].clip.x, -1e8f);  // unclipped
}

TEST_F(UiGeometryTest, TurnedItemTurnsItsCornersButNotItsShapeCoordinates) {
    UiDrawItem pill = ImageItem("pill", {{100.f, 100.f}, {200.f, 100.f}});
    pill.angle = glm::radians(90.f);
    geometry.AddItem(pill, *font, 0.f);
    // A second, unturned pill goes in after the turned one to show that no rotation is carried
    // over between items.
    geometry.AddItem(ImageItem("pill", {{0.f, 0.f}, {20.f, 10.f}}), *font, 0.f);
    ASSERT_EQ(geometry.quadCount(), 2);
    // Turned a quarter about its centre (200, 150): the wide pill stands upright.
    const glm::vec2 expect[4] = {{250.f, 50.f}, {250.f, 250.f}, {150.f, 250.f}, {150.f, 50.f}};
    // Corner 0 lies at (-100, -50) from the centre. A quarter turn maps (x, y) to (-y, x), giving
    // (50, -100), which is (250, 50) on screen. The tolerance absorbs the rounding of the sine and
    // cosine.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(geometry.vertices()[size_t(i)].position.x, expect[i].x, 1e-3f) << i;
        EXPECT_NEAR(geometry.vertices()[size_t(i)].position.y, expect[i].y, 1e-3f) << i;
    }
    // The shape is still described in its own frame, so the shader draws it turned.
    EXPECT_EQ(geometry.vertices()[0].half, glm::vec2(100.f, 50.f));
    EXPECT_EQ(geometry.vertices()[0].local, glm::vec2(-100.f, -50.f));
    // The turn belongs to that item alone.
    EXPECT_EQ(geometry.vertices()[4].position, glm::vec2(0.f, 0.f));
    EXPECT_EQ(geometry.vertices()[6].position, glm::vec2(20.f, 10.f));
}

TEST_F(UiGeometryTest, TextMakesAGlyphQuadPerVisibleCharacterWithItsEffect) {
    if (!font->loaded()) GTEST_SKIP() << "no game font installed";
    geometry.AddItem(TextItem("Go  go"), *font, 0.f);
    // Four letters and two spaces: a space moves the pen on but adds no quad.
    EXPECT_EQ(geometry.quadCount(), 4);
    EXPECT_EQ(Mode(geometry, 0), float(UiQuadMode::Text));
    EXPECT_EQ(geometry.vertices()[0].params.y, 0.f);  // no outline

    // AddItem appends, so without this the earlier quads would shift the indices and counts
    // checked below.
    geometry.Clear();
    UiDrawItem outlined = TextItem("Hi");
    outlined.effect = engine::TextEffect::Outline;
    outlined.effectColor = {0.f, 0.f, 0.f, 0.5f};
    outlined.effectDistance = {3.f, -3.f};
    geometry.AddItem(outlined, *font, 0.f);
    // An outline costs no extra quads: its width goes into params.y and its colour into color2 of
    // the letter's own quad.
    ASSERT_EQ(geometry.quadCount(), 2);
    EXPECT_GT(geometry.vertices()[0].params.y, 0.f);
    EXPECT_EQ(geometry.vertices()[0].color2, outlined.effectColor);

    geometry.Clear();
    UiDrawItem shadowed = TextItem("Hi");
    shadowed.effect = engine::TextEffect::Shadow;
    shadowed.effectColor = {0.f, 0.f, 0.f, 0.6f};
    shadowed.effectDistance = {4.f, -4.f};
    geometry.AddItem(shadowed, *font, 0.f);
    ASSERT_EQ(geometry.quadCount(), 4);  // shadows first, under the letters
    EXPECT_EQ(Mode(geometry, 0), float(UiQuadMode::TextShadow));
    EXPECT_EQ(Mode(geometry, 2), float(UiQuadMode::Text));
    // Vertex 0 opens the shadow of the H and vertex 8, the start of quad 2, opens the H itself, so
    // their difference is the effect distance.
    EXPECT_EQ(geometry.vertices()[0].position - geometry.vertices()[8].position, glm::vec2(4.f, -4.f));
}

TEST_F(UiGeometryTest, OutlineWidthIsCappedAtTheFieldsReach) {
    // No outline, or a font size of zero, must give exactly zero and not a division by zero.
    EXPECT_EQ(UiGeometry::OutlineField(0.f, 40.f), 0.f);
    EXPECT_EQ(UiGeometry::OutlineField(2.f, 0.f), 0.f);
    // The result is relative to the letter size: two units are a larger share of a letter at size
    // 40 than at size 80.
    EXPECT_GT(UiGeometry::OutlineField(2.f, 40.f), UiGeometry::OutlineField(2.f, 80.f));
    // A width far beyond the letter is held at a limit, because the distance field stores nothing
    // usable farther out.
    EXPECT_LE(UiGeometry::OutlineField(500.f, 10.f), 0.6f);
}

TEST_F(UiGeometryTest, AutoSizedTextFitsItsRectangle) {
    if (!font->loaded()) GTEST_SKIP() << "no game font installed";
    UiDrawItem item = TextItem("123456789");
    item.autoSize = true;
    item.minSize = 8.f;
    item.maxSize = 200.f;
    item.rect = {{0.f, 0.f}, {180.f, 200.f}};
    // At the maximum size of 200 the nine digits would be wider than 180, so a size below the
    // maximum has to be found.
    const float size = UiGeometry::TextSize(item, *font);
    EXPECT_LT(size, 200.f);
    // Laying the text out again at the chosen size proves the fit; the 0.01 allows for float
    // rounding.
    EXPECT_LE(font->Layout(item.text, size).width(), 180.f + 0.01f);
}

TEST_F(UiGeometryTest, CanvasesDrawInSortingOrderWhateverTheirCreationOrder) {
    engine::Canvas* top = uitest::MakeCanvas("Top", 10);
    engine::Canvas* bottom = uitest::MakeCanvas("Bottom", -5);
    uitest::MakeImage("A", top, {100.f, 100.f}, {50.f, 50.f})->color = {1.f, 0.f, 0.f, 1.f};
    uitest::MakeImage("B", bottom, {100.f, 100.f}, {50.f, 50.f})->color = {0.f, 1.f, 0.f, 1.f};
    uitest::MakeImage("C", bottom, {300.f, 100.f}, {50.f, 50.f})->color = {0.f, 0.f, 1.f, 1.f};
    uitest::Tick();
    geometry.AddScene(*font, 0.f);
    ASSERT_EQ(geometry.quadCount(), 3);
    // Sorting order -5 comes before 10, so the bottom canvas's B and C lead, in the order they
    // were created, and A is drawn last and on top, although its canvas was made first.
    EXPECT_EQ(geometry.vertices()[0].color, glm::vec4(0.f, 1.f, 0.f, 1.f));
    EXPECT_EQ(geometry.vertices()[4].color, glm::vec4(0.f, 0.f, 1.f, 1.f));
    EXPECT_EQ(geometry.vertices()[8].color, glm::vec4(1.f, 0.f, 0.f, 1.f));
    // A second build replaces the first rather than adding to it.
    geometry.AddScene(*font, 0.f);
    EXPECT_EQ(geometry.quadCount(), 3);
}

TEST_F(UiGeometryTest, FocusedInputFieldShowsABlinkingCaretAfterItsText) {
    if (!font->loaded()) GTEST_SKIP() << "no game font installed";
    engine::Canvas* canvas = uitest::MakeCanvas("Canvas");
    engine::GameObject* field = uitest::MakeElement("Name", canvas, {540.f, 960.f}, {600.f, 120.f});
    field->AddComponent<engine::Image>();
    auto* input = field->AddComponent<engine::TextInput>();
    engine::GameObject* label = uitest::MakeFullPanel("Label", field->GetComponent<engine::RectTransform>());
    auto* text = label->AddComponent<engine::Text>();
    // An effect could add quads for the letters and upset the counts below.
    text->effect = engine::TextEffect::None;
    input->textComponent = text;
    uitest::Tick();
    input->SetText("Ab");
    uitest::Tick();

    // The second argument is the time that drives the blink: 0.2 falls in the half where a caret
    // would show, so its absence here is due to the missing focus.
    geometry.AddScene(*font, 0.2f);
    const int unfocused = geometry.quadCount();
    EXPECT_EQ(unfocused, 3);  // the field and two letters

    input->ActivateInputField();
    uitest::Tick();
    geometry.AddScene(*font, 0.2f);
    ASSERT_EQ(geometry.quadCount(), unfocused + 1);
    // The caret comes after all quads of the unfocused field, so its index equals the old count.
    // Vertex 1 of a quad is on its right edge, which makes lastLetter the right end of the b.
    const auto& caret = geometry.vertices()[size_t(unfocused) * 4];
    const auto& lastLetter = geometry.vertices()[size_t(unfocused - 1) * 4 + 1];
    EXPECT_EQ(caret.params.x, float(UiQuadMode::Solid));
    // Glyph quads reach past the letter by the distance field's padding.
    const float padding = engine::FontAtlas::kPadding * text->fontSize / engine::FontAtlas::kBakeEm;
    EXPECT_GE(caret.position.x, lastLetter.position.x - padding - 1.f);
    EXPECT_LE(caret.position.x, lastLetter.position.x + 10.f);
    geometry.AddScene(*font, 0.8f);  // the off half of the blink
    EXPECT_EQ(geometry.quadCount(), unfocused);
}

}  // namespace

namespace {

// Uses the same font and helpers and adds items that sample a render texture. The texture may be
// null, which the second test relies on.
class UiGeometryPictureTest : public UiGeometryTest {
  protected:
    static UiDrawItem PictureItem(std::shared_ptr<engine::RenderTexture> texture) {
        UiDrawItem item;
        item.kind = UiDrawItem::Kind::RawImage;
        item.texture = std::move(texture);
        item.rect = {{0.f, 0.f}, {320.f, 180.f}};
        return item;
    }
};

TEST_F(UiGeometryPictureTest, TheDrawIsCutOnlyWhereThePictureChanges) {
    auto a = std::make_shared<engine::RenderTexture>(320, 180);
    auto b = std::make_shared<engine::RenderTexture>(320, 180);
    geometry.AddItem(ImageItem("rounded", {{0.f, 0.f}, {10.f, 10.f}}), *font, 0.f);
    geometry.AddItem(PictureItem(a), *font, 0.f);
    geometry.AddItem(ImageItem("rounded", {{0.f, 0.f}, {10.f, 10.f}}), *font, 0.f);  // samples no picture
    geometry.AddItem(PictureItem(a), *font, 0.f);
    geometry.AddItem(PictureItem(b), *font, 0.f);
    geometry.AddItem(PictureItem(a), *font, 0.f);
    ASSERT_EQ(geometry.quadCount(), 6);
    const auto& runs = geometry.pictureRuns();
    // The picture quads are 1, 3, 4 and 5 with textures a, a, b, a. A new run starts where the
    // texture differs from the last picture's, so the rounded quad between the two a's cuts
    // nothing.
    ASSERT_EQ(runs.size(), 3u);
    // Runs start at the first index of their quad: 1 * 6 = 6, 4 * 6 = 24 and 5 * 6 = 30.
    EXPECT_EQ(runs[0].firstIndex, 6u);
    EXPECT_EQ(runs[0].texture, a);
    EXPECT_EQ(runs[1].firstIndex, 24u);
    EXPECT_EQ(runs[1].texture, b);
    EXPECT_EQ(runs[2].firstIndex, 30u);
    // The second stretch of a is a run of its own: joining it to the first would draw it before b
    // and break the order.
    EXPECT_EQ(runs[2].texture, a);
    geometry.Clear();
    // Runs point into the index list and hold their textures, so they have to go when the quads
    // do.
    EXPECT_TRUE(geometry.pictureRuns().empty());
}

TEST_F(UiGeometryPictureTest, APictureIsUprightAndNoTextureDrawsThePlainColour) {
    auto item = PictureItem(std::make_shared<engine::RenderTexture>());
    item.color = {0.5f, 1.f, 1.f, 1.f};
    geometry.AddItem(item, *font, 0.f);
    ASSERT_EQ(geometry.quadCount(), 1);
    EXPECT_EQ(Mode(geometry, 0), float(UiQuadMode::Picture));
    // The item's colour is kept on a picture quad too, so the picture can be tinted.
    EXPECT_EQ(geometry.vertices()[0].color, item.color);
    // The picture's first row is its top: the rectangle's bottom-left corner samples v = 1.
    EXPECT_EQ(geometry.vertices()[0].position, glm::vec2(0.f, 0.f));
    EXPECT_EQ(geometry.vertices()[0].uv, glm::vec2(0.f, 1.f));
    EXPECT_EQ(geometry.vertices()[2].uv, glm::vec2(1.f, 0.f));

    geometry.Clear();
    item.texture = nullptr;
    geometry.AddItem(item, *font, 0.f);
    ASSERT_EQ(geometry.quadCount(), 1);
    // Without a texture there is nothing to bind: the quad falls back to a solid one and opens no
    // run.
    EXPECT_EQ(Mode(geometry, 0), float(UiQuadMode::Solid));
    EXPECT_TRUE(geometry.pictureRuns().empty());
}

}  // namespace
