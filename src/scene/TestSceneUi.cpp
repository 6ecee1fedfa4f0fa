// The UI half of the test scene: a title, a coin counter, a progress bar and a button.
#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "scene/TestScene.h"

namespace tumbleguard {
namespace {

// Builds the test scene's flat interface: one canvas with a title, a progress bar, a coin counter,
// a play button, a row of icons and a radial dial. Two helpers create an anchored element and an
// anchored text, and BuildTestSceneUi adds images and the button on top of them. Parents are made
// before their children, as the bar's fill and the button's label are placed relative to their
// owners. The values are fixed samples and no listener is attached to the button.
engine::GameObject* TestSceneUiElement(const char* name, engine::Transform* parent, glm::vec2 anchor,
                                       glm::vec2 at, glm::vec2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return go;
}

engine::Text* TestSceneUiText(const char* name, engine::Transform* parent, glm::vec2 anchor, glm::vec2 at,
                              glm::vec2 size, const char* text, float fontSize) {
    auto* t = TestSceneUiElement(name, parent, anchor, at, size)->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    return t;
}

}  // namespace

void BuildTestSceneUi() {
    engine::GameObject* root = engine::GameObject::Create("Canvas");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    engine::Transform* ui = root->transform();

    TestSceneUiText("Title", ui, {0.5f, 1.f}, {0.f, -150.f}, {900.f, 140.f}, "Level 7", 96.f);

    auto* bar = TestSceneUiElement("Progress", ui, {0.5f, 1.f}, {0.f, -260.f}, {700.f, 30.f})
                    ->AddComponent<engine::Image>();
    bar->sprite = "pill";
    bar->color = {1.f, 1.f, 1.f, 0.35f};
    auto* fill = TestSceneUiElement("ProgressFill", bar->transform(), {0.5f, 0.5f}, {0.f, 0.f}, {700.f, 30.f})
                     ->AddComponent<engine::Image>();
    fill->sprite = "pill";
    fill->color = {1.f, 0.85f, 0.25f, 1.f};
    fill->fillMethod = engine::FillMethod::Horizontal;
    // The fill is as large as the bar, and the amount decides how much of it is drawn: 0.6 of 700
    // is 420 units.
    fill->fillAmount = 0.6f;

    auto* coin = TestSceneUiElement("CoinIcon", ui, {1.f, 1.f}, {-110.f, -90.f}, {90.f, 90.f})
                     ->AddComponent<engine::Image>();
    coin->sprite = "coin";
    auto* coins = TestSceneUiText("Coins", ui, {1.f, 1.f}, {-290.f, -90.f}, {240.f, 90.f}, "1250", 64.f);
    // Right-aligned so that the digits end next to the coin. The text box ends 170 units from the
    // screen's right edge and the coin begins at 155, which leaves 15 between them.
    coins->alignment = engine::TextAlignment::MiddleRight;

    // Colour and place must match TestSceneLook, which the screenshot check reads. The button's
    // centre is 560 units below the middle of a 1920-unit screen, the same as buttonCenterY = 0.5
    // + 560 / 1920, about 0.79; change both together.
    const auto& c = TestSceneLook::button;
    engine::GameObject* play =
        TestSceneUiElement("PlayButton", ui, {0.5f, 0.5f}, {0.f, -560.f}, {520.f, 180.f});
    auto* img = play->AddComponent<engine::Image>();
    img->sprite = "rounded";
    img->color = {c[0], c[1], c[2], 1.f};
    play->AddComponent<engine::Button>();
    // The label sits over the top half so the button's centre shows its own colour.
    TestSceneUiText("PlayLabel", play->transform(), {0.5f, 1.f}, {0.f, -45.f}, {500.f, 80.f}, "Play", 64.f);

    const char* icons[] = {"bag", "star", "gear", "arrow", "circle"};
    // Spaced 200 apart from -400 to 400, so five icons are centred on the screen; at 150 wide they
    // leave gaps of 50. Another icon needs a new starting offset as well as a new loop bound.
    for (int i = 0; i < 5; ++i) {
        auto* icon =
            TestSceneUiElement(icons[i], ui, {0.5f, 0.f}, {-400.f + 200.f * float(i), 140.f}, {150.f, 150.f})
                ->AddComponent<engine::Image>();
        icon->sprite = icons[i];
        icon->color = {1.f, 1.f, 1.f, 0.95f};
    }
    auto* radial = TestSceneUiElement("Radial", ui, {0.f, 1.f}, {110.f, -90.f}, {110.f, 110.f})
                       ->AddComponent<engine::Image>();
    radial->sprite = "circle";
    radial->color = {1.f, 0.4f, 0.4f, 1.f};
    radial->fillMethod = engine::FillMethod::Radial360;
    // On a full circle, 0.7 draws 252 of the 360 degrees.
    radial->fillAmount = 0.7f;
}

}  // namespace tumbleguard
