// The runner count's pill: it turns to the camera, widens with the count and steps aside of
// any readable label it would cover on screen, coming back once that label is gone.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"
#include "squad/CountBubble.h"

namespace {

// Builds a camera and a count bubble by hand, places other labels in the scene and checks whether
// the pill stays visible. Frames advances the engine so that the bubble can react, and the tests
// then read its shown value, the pill's scale and the label's alpha, which fade together. The
// geometry matters: covering is judged on screen, so the helper places labels relative to the line
// from the camera to the pill.
class CountBubbleTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fixed screen size keeps the projected positions the same on each run.
        engine::Screen::SetSize(1080, 1920);
        camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
        camera->transform()->SetPosition({0.f, 6.5f, -12.f});
        camera->transform()->LookAt({0.f, 0.f, 6.f});
        auto* root = engine::GameObject::Create("CountBubble");
        auto* pill = engine::GameObject::Create("Pill", root->transform());
        pill->transform()->SetLocalPosition({0.f, 2.f, 0.f});
        auto* label = engine::GameObject::Create("Count", pill->transform());
        label->transform()->SetLocalPosition({0.f, 0.f, -0.05f});
        bubble = root->AddComponent<CountBubble>();
        bubble->pill = pill->transform();
        bubble->pillRenderer = pill->AddComponent<engine::MeshRenderer>();
        bubble->label = label->AddComponent<engine::Text3D>();
        bubble->label->text = "1";
        bubble->label->fontSize = 0.6f;
        bubble->pillHeight = 0.9f;
        bubble->pillPadding = 0.3f;
        bubble->charWidth = 0.95f;
        // The tests allow ten frames for a full fade, so a longer time here needs more frames
        // there.
        bubble->hideSeconds = 0.1f;
    }

    // A gate's label standing `ahead` units beyond the pill, where the camera sees it.
    engine::Text3D* LabelOnScreenAt(float ahead, float screenOffsetX = 0.f) {
        const glm::vec3 pill = bubble->pill->position();
        const glm::vec3 eye = camera->transform()->position();
        // A point on the line from the eye through the pill projects onto the pill at any distance
        // beyond it. Moving it along the camera's right axis then takes it off the pill sideways.
        const glm::vec3 along = glm::normalize(pill - eye);
        auto* go = engine::GameObject::Create("GateLabel");
        go->transform()->SetPosition(pill + along * ahead + camera->transform()->right() * screenOffsetX);
        auto* t = go->AddComponent<engine::Text3D>();
        t->text = "+20";
        t->fontSize = 1.3f;
        return t;
    }

    engine::Camera* camera = nullptr;
    CountBubble* bubble = nullptr;
};

TEST_F(CountBubbleTest, TurnsToTheCameraAndWidensWithTheCount) {
    Frames(1);
    // The pill takes the camera's rotation exactly, so no tolerance is needed.
    EXPECT_EQ(bubble->pill->rotation(), camera->transform()->rotation());
    const float one = bubble->pillRenderer->mesh->bounds().size().x;
    // The width is characters times fontSize times charWidth, plus the padding on both sides: "1"
    // gives 0.57 + 0.6 = 1.17.
    EXPECT_NEAR(one, 0.6f * 0.95f + 0.6f, 1e-4f);
    EXPECT_GE(one, bubble->pillHeight) << "never narrower than round";
    bubble->label->text = "1250";
    Frames(1);
    // Four characters give 2.28 + 0.6 = 2.88, so the mesh has to be rebuilt when the text changes.
    EXPECT_NEAR(bubble->pillRenderer->mesh->bounds().size().x, 4.f * 0.6f * 0.95f + 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(bubble->shown(), 1.f);
    EXPECT_FLOAT_EQ(bubble->label->color.w, 1.f);
}

TEST_F(CountBubbleTest, StepsAsideOfALabelItWouldCoverAndComesBackWhenItGoes) {
    // The label is 8 units behind the pill, yet both meet on screen, and that alone makes the
    // bubble step aside.
    engine::Text3D* gateLabel = LabelOnScreenAt(8.f);
    Frames(10);
    EXPECT_FLOAT_EQ(bubble->shown(), 0.f);
    EXPECT_LT(bubble->pill->localScale().x, 0.01f);
    EXPECT_FLOAT_EQ(bubble->label->color.w, 0.f);
    // The gate pays and its label goes: the new count shows again.
    gateLabel->SetEnabled(false);
    Frames(10);
    EXPECT_FLOAT_EQ(bubble->shown(), 1.f);
    EXPECT_EQ(bubble->pill->localScale(), glm::vec3(1.f));
    EXPECT_FLOAT_EQ(bubble->label->color.w, 1.f);
}

// Each row breaks one condition for covering: position on screen, enough alpha, some text, or
// being in front of the camera.
TEST_F(CountBubbleTest, LabelsThatDoNotMeetItOnScreenLeaveItShown) {
    struct Case {
        const char* what;
        float ahead, sideways, alpha;
        const char* text;
    };
    // The pill is about 12.8 units from the eye, so -20 puts the last label about 7.2 units behind
    // the camera.
    const Case cases[] = {
        {"beside it on screen", 8.f, 6.f, 1.f, "+20"},
        {"faded out far ahead", 8.f, 0.f, 0.05f, "+20"},
        {"empty", 8.f, 0.f, 1.f, ""},
        {"behind the camera", -20.f, 0.f, 1.f, "+20"},
    };
    for (const Case& c : cases) {
        engine::Text3D* other = LabelOnScreenAt(c.ahead, c.sideways);
        other->color.w = c.alpha;
        other->text = c.text;
        Frames(10);
        EXPECT_FLOAT_EQ(bubble->shown(), 1.f) << c.what;
        // The label is removed and a frame is run before the next row, so that rows do not affect
        // each other.
        engine::Destroy(other->gameObject());
        Frames(1);
    }
}

TEST_F(CountBubbleTest, ScreenRectsOverlapOnlyWhenBothAxesMeet) {
    // Centre and half size: this one spans x from 50 to 150 and y from 80 to 120.
    const ScreenRect a{{100.f, 100.f}, {50.f, 20.f}};
    struct Case {
        glm::vec2 center, half;
        bool overlaps;
    };
    // The near misses are one axis at a time. A centre x of 171 with half width 20 starts at 151,
    // just past 150. A centre y of 130 with half height 5 starts at 125 and misses, while 124
    // starts at 119 and overlaps.
    const Case cases[] = {{{100.f, 100.f}, {1.f, 1.f}, true},   {{160.f, 100.f}, {20.f, 5.f}, true},
                          {{171.f, 100.f}, {20.f, 5.f}, false}, {{100.f, 130.f}, {20.f, 5.f}, false},
                          {{100.f, 124.f}, {20.f, 5.f}, true},  {{200.f, 200.f}, {10.f, 10.f}, false}};
    for (const Case& c : cases) {
        const ScreenRect b{c.center, c.half};
        EXPECT_EQ(a.Overlaps(b), c.overlaps) << c.center.x << "," << c.center.y;
        EXPECT_EQ(b.Overlaps(a), c.overlaps) << "symmetric";
    }
}

}  // namespace
