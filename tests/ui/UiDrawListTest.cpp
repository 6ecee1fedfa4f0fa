// The UI draw list: canvas and element order, colours with group alpha and tint, what is left
// out, text sizes in pixels and clipping.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiScene.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDrawList.h"

using namespace engine;

namespace {

// Builds small canvases and checks the list UiDrawList::Build makes of them: which elements are in
// it, in what order, and with what colours, sizes, textures and clips. The list runs from back to
// front, so its last item is drawn on top, and the first test compares that order with what
// EventSystem::HitTest finds. Where scales, alphas or clips are involved, the expected numbers
// come from multiplying or adding down the parents.
class UiDrawListTest : public uitest::UiTest {};

// Builds a new list at each call, so the names follow changes the test made since the last one.
std::vector<std::string> DrawnNames() {
    std::vector<std::string> names;
    for (const UiDrawItem& item : UiDrawList::Build()) names.push_back(item.source->gameObject()->name);
    return names;
}

TEST_F(UiDrawListTest, CanvasesDrawInAscendingOrderAndAreHitInTheReverse) {
    // The canvases are created with orders 10, -3, 0 and 0, so creation order alone cannot give
    // the expected list.
    Canvas* top = uitest::MakeCanvas("top", 10);
    uitest::MakeImage("top.bg", top, {540, 960}, {300, 300});
    Canvas* bottom = uitest::MakeCanvas("bottom", -3);
    uitest::MakeImage("bottom.bg", bottom, {540, 960}, {300, 300});
    Canvas* mid = uitest::MakeCanvas("mid", 0);
    Image* midImage = uitest::MakeImage("mid.bg", mid, {540, 960}, {300, 300});
    Canvas* tie = uitest::MakeCanvas("tie", 0);  // same order as mid, created later: above it
    Image* tieImage = uitest::MakeImage("tie.bg", tie, {540, 960}, {300, 300});

    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"bottom.bg", "mid.bg", "tie.bg", "top.bg"}));
    EXPECT_EQ(EventSystem::HitTest({540, 960}).canvas, top);
    // With top gone, tie is hit before mid: between equal orders the canvas created later is in
    // front.
    top->gameObject()->SetActive(false);
    EXPECT_EQ(EventSystem::HitTest({540, 960}).graphic, tieImage);
    // The new order counts at the next query. At -10 tie lies below bottom at -3, so mid is hit
    // and tie is drawn first.
    tie->sortingOrder = -10;
    EXPECT_EQ(EventSystem::HitTest({540, 960}).graphic, midImage);
    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"tie.bg", "bottom.bg", "mid.bg"}));
}

TEST_F(UiDrawListTest, ElementsDrawParentFirstThenChildrenInSiblingOrder) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    canvas->gameObject()->AddComponent<Image>();  // the canvas's own background
    Image* panel = uitest::MakeImage("panel", canvas, {540, 960}, {800, 800});
    uitest::MakeImage("panel.a", panel, {100, 100}, {50, 50});
    Image* b = uitest::MakeImage("panel.b", panel, {200, 100}, {50, 50});
    uitest::MakeImage("panel.b.x", b, {10, 10}, {10, 10});
    uitest::MakeImage("after", canvas, {540, 200}, {100, 100});
    // The walk goes depth first: panel.b.x comes right after its parent and before after, the
    // panel's next sibling.
    EXPECT_EQ(DrawnNames(),
              (std::vector<std::string>{"canvas", "panel", "panel.a", "panel.b", "panel.b.x", "after"}));
}

TEST_F(UiDrawListTest, GroupAlphaMultipliesDownAndTintAppliesToTheColour) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* outer = uitest::MakeFullPanel("outer", canvas);
    outer->AddComponent<PanelGroup>()->alpha = 0.5f;
    GameObject* inner = uitest::MakeFullPanel("inner", outer->GetComponent<RectTransform>());
    inner->AddComponent<PanelGroup>()->alpha = 0.5f;
    Image* img = uitest::MakeImage("img", inner->GetComponent<RectTransform>(), {540, 960}, {100, 100});
    img->color = {1.f, 0.8f, 0.2f, 0.8f};
    img->SetTint({0.5f, 0.5f, 0.5f, 1.f});
    GameObject* island = uitest::MakeFullPanel("island", inner->GetComponent<RectTransform>());
    auto* islandGroup = island->AddComponent<PanelGroup>();
    // This cuts the group off from the alphas above it: its image gets 0.9, not 0.9 * 0.25 =
    // 0.225.
    islandGroup->ignoreParentGroups = true;
    islandGroup->alpha = 0.9f;
    uitest::MakeImage("own", island->GetComponent<RectTransform>(), {540, 960}, {100, 100});

    const std::vector<UiDrawItem> items = UiDrawList::Build();
    // The panels have no graphic of their own, so they change the alpha of what is under them but
    // add no items.
    ASSERT_EQ(items.size(), 2u);
    // The tint multiplies each channel: red 1 * 0.5 = 0.5, green 0.8 * 0.5 = 0.4. Its alpha of 1
    // leaves the image's 0.8, which the two groups at 0.5 bring down to 0.8 * 0.25 = 0.2.
    EXPECT_FLOAT_EQ(items[0].color.x, 0.5f);
    EXPECT_FLOAT_EQ(items[0].color.y, 0.4f);
    EXPECT_FLOAT_EQ(items[0].color.w, 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(items[1].color.w, 0.9f);
}

TEST_F(UiDrawListTest, SwitchedOffAndInvisibleItemsAreLeftOut) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    // The control for the rest: the same kind of image with nothing switched off, so an empty list
    // would fail the test too.
    uitest::MakeImage("shown", canvas, {100, 100}, {10, 10});
    uitest::MakeImage("inactive", canvas, {100, 100}, {10, 10})->gameObject()->SetActive(false);
    uitest::MakeImage("disabled", canvas, {100, 100}, {10, 10})->SetEnabled(false);
    uitest::MakeImage("clear", canvas, {100, 100}, {10, 10})->color.w = 0.f;
    Image* empty = uitest::MakeImage("unfilled", canvas, {100, 100}, {10, 10});
    // Both lines matter: the fill amount is set together with a fill method that uses it.
    empty->fillMethod = FillMethod::Radial360;
    empty->fillAmount = 0.f;
    // One side of zero is enough to be left out, though the height is 10.
    uitest::MakeImage("zero_size", canvas, {100, 100}, {0, 10});
    GameObject* faded = uitest::MakeFullPanel("faded", canvas);
    // The image under this group keeps its own full alpha; the product with 0 is what hides it.
    faded->AddComponent<PanelGroup>()->alpha = 0.f;
    uitest::MakeImage("under_faded", faded->GetComponent<RectTransform>(), {100, 100}, {10, 10});
    uitest::MakeElement("blank", canvas, {100, 100}, {10, 10})->AddComponent<Text>();
    Canvas* off = uitest::MakeCanvas("off", 5);
    uitest::MakeImage("in_disabled_canvas", off, {100, 100}, {10, 10});
    // Disabling the canvas component hides its content although its object stays active and the
    // image enabled.
    off->SetEnabled(false);

    EXPECT_EQ(DrawnNames(), (std::vector<std::string>{"shown"}));
}

TEST_F(UiDrawListTest, ImageAndTextParametersReachTheRendererInPixels) {
    Screen::SetSize(540, 960);  // canvas scale 0.5
    Canvas* canvas = uitest::MakeCanvas("canvas");
    GameObject* panel = uitest::MakeFullPanel("panel", canvas);
    // The scales multiply: canvas 0.5 times panel 0.5 makes 0.25 pixels per canvas unit for both
    // elements below.
    panel->transform()->SetLocalScale(glm::vec3(0.5f));  // mid scale-in
    Image* coin = uitest::MakeImage("coin", panel->GetComponent<RectTransform>(), {100, 100}, {80, 80});
    coin->sprite = "coin";
    coin->fillMethod = FillMethod::Horizontal;
    coin->fillAmount = 1.7f;
    coin->preserveAspect = true;
    auto* label = uitest::MakeElement("label", panel->GetComponent<RectTransform>(), {540, 1700}, {600, 120})
                      ->AddComponent<Text>();
    label->text = "Level 3";
    label->fontSize = 80.f;
    label->alignment = TextAlignment::UpperRight;
    label->autoSize = true;
    label->minSize = 20.f;
    label->maxSize = 100.f;
    label->effect = TextEffect::Shadow;

    const std::vector<UiDrawItem> items = UiDrawList::Build();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Image);
    EXPECT_EQ(items[0].sprite, "coin");
    EXPECT_EQ(items[0].fillMethod, FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(items[0].fillAmount, 1.f) << "clamped for the renderer";
    EXPECT_TRUE(items[0].preserveAspect);
    // 80 units * 0.25 = 20 pixels.
    EXPECT_FLOAT_EQ(items[0].rect.size.x, 20.f);
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(items[1].text, "Level 3");
    // The font size and both bounds of the automatic sizing shrink alike: 80, 20 and 100 become
    // 20, 5 and 25. A bound left unscaled would no longer fit the pixel size.
    EXPECT_FLOAT_EQ(items[1].fontSize, 20.f);
    EXPECT_FLOAT_EQ(items[1].minSize, 5.f);
    EXPECT_FLOAT_EQ(items[1].maxSize, 25.f);
    EXPECT_EQ(items[1].alignment, TextAlignment::UpperRight);
    EXPECT_TRUE(items[1].autoSize);
    EXPECT_EQ(items[1].effect, TextEffect::Shadow);
}

TEST_F(UiDrawListTest, MaskedItemsCarryTheirClipAndFullyClippedOnesAreLeftOut) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    Image* viewport = uitest::MakeImage("viewport", canvas, {540, 960}, {400, 200});
    viewport->gameObject()->AddComponent<RectMask>();
    // Positions count from the parent's lower corner, which is at y 860 here. This row is centred
    // on that edge and reaches from 800 to 920, so its upper half shows.
    uitest::MakeImage("row", viewport, {200, 0}, {400, 120});
    // Centred at 860 - 500 = 360, it ends at 420, well below the viewport's edge at 860.
    uitest::MakeImage("far_row", viewport, {200, -500}, {400, 120});

    const std::vector<UiDrawItem> items = UiDrawList::Build();
    // The viewport's own image is the first item; the mask on it does not take it out of the list.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].source->gameObject()->name, "row");
    EXPECT_TRUE(items[1].clipped);
    // The clip is the viewport's whole rectangle, not its overlap with the row: 540 - 400 / 2 =
    // 340 and 960 - 200 / 2 = 860, with the full size of 400 by 200.
    EXPECT_EQ(items[1].clip.min, glm::vec2(340.f, 860.f));
    EXPECT_EQ(items[1].clip.size, glm::vec2(400.f, 200.f));
}

TEST_F(UiDrawListTest, RawImagesCarryTheirTextureAndDrawWithoutOne) {
    Canvas* canvas = uitest::MakeCanvas("canvas");
    auto* video = uitest::MakeElement("video", canvas, {540, 960}, {1080, 608})->AddComponent<RawImage>();
    video->texture = std::make_shared<RenderTexture>(1080, 608);
    video->color = {1.f, 1.f, 1.f, 0.5f};
    auto* empty = uitest::MakeElement("empty", canvas, {540, 200}, {100, 100})->AddComponent<RawImage>();

    const std::vector<UiDrawItem> items = UiDrawList::Build();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, UiDrawItem::Kind::RawImage);
    // Compares the pointers: the item refers to the very texture the component holds, not to a
    // copy of it.
    EXPECT_EQ(items[0].texture, video->texture);
    // At this canvas scale of 1 the size in pixels equals the size in canvas units.
    EXPECT_EQ(items[0].rect.size, glm::vec2(1080.f, 608.f));
    EXPECT_FLOAT_EQ(items[0].color.w, 0.5f);
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::RawImage);
    EXPECT_EQ(items[1].texture, nullptr) << "still drawn: its plain colour";
    EXPECT_EQ(items[1].source, empty);
}

}  // namespace
