// Bonus stairs: the flight's layout (stair i as child i, 3 units apart, one rise each), the
// labels in the default float form and the hues spread over the colour circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "bonus/BonusStair.h"
#include "bonus/EndStairsBonus.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Text3D.h"

namespace {

// Builds flights of bonus stairs from a small hand-made template and checks their positions,
// labels, colours and visibility. A test calls Flight to create and configure a flight, runs a
// frame so that it builds its stairs, then reads them back through StairAt, Label and Colour.
// Those helpers depend on stair i being child i, which has its own tests. Stairs made from the
// template start with one shared grey material, so a test can also see whether recolouring a stair
// leaks into it. Tests that loop over several cases destroy each flight before making the next.
class EndStairsBonusTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        shared = std::make_shared<engine::Material>("lit", "Stair");
        shared->SetColor(glm::vec4(0.5f, 0.5f, 0.5f, 1.f));
        // The lambda runs when a stair is made, not here, and reads the shared material through
        // the captured fixture, so the fixture's members must still be alive then.
        stairTemplate = std::make_unique<engine::Template>("TestStair", [this] {
            auto* go = engine::GameObject::Create("Stair");
            auto* r = go->AddComponent<engine::MeshRenderer>();
            r->sharedMaterial = shared;
            auto* label = engine::GameObject::Create("Label", go->transform());
            auto* stair = go->AddComponent<BonusStair>();
            stair->stairRenderer = r;
            stair->bonusText = label->AddComponent<engine::Text3D>();
            label->transform()->SetLocalPosition({0.f, -0.5f, -1.f});  // on the riser
            // Differs from the label's riser position above, so a test can tell which of the two
            // places a stair's label ended up in.
            stair->treadLabelPosition = {0.f, 0.6f, 0.f};
            return go;
        });
    }

    EndStairsBonus* Flight(int count, float height, float step, glm::vec3 at = glm::vec3(0.f, 0.f, 100.f)) {
        auto* go = engine::GameObject::Create("Stairs");
        go->transform()->SetPosition(at);
        // The settings below are filled in after the component is added, which works because the
        // stairs are built on the first frame. Callers must run a frame before touching any stair,
        // and may still change fields such as revealDistance until then.
        auto* stairs = go->AddComponent<EndStairsBonus>();
        stairs->stairPrefab = stairTemplate.get();
        stairs->stairCount = count;
        stairs->stairHeight = height;
        stairs->bonusStep = step;
        return stairs;
    }

    static BonusStair* StairAt(EndStairsBonus* stairs, int i) {
        // Needs a built flight and an index below its child count; the result is used without a
        // null check by the helpers below.
        return stairs->transform()->GetChild(i)->gameObject()->GetComponent<BonusStair>();
    }
    static std::string Label(EndStairsBonus* stairs, int i) { return StairAt(stairs, i)->bonusText->text; }
    static glm::vec4 Colour(EndStairsBonus* stairs, int i) {
        return StairAt(stairs, i)->stairRenderer->material()->GetColor(engine::Material::kBaseColor);
    }

    std::shared_ptr<engine::Material> shared;
    std::unique_ptr<engine::Template> stairTemplate;
};

void ExpectColour(glm::vec4 actual, glm::vec4 expected, const std::string& what) {
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-5f) << what << " component " << k;
}

TEST_F(EndStairsBonusTest, NoStairsForZeroOrNegativeCount) {
    for (int count : {0, -1, -40}) {
        // A negative count must behave like zero: the flight starts normally and simply has no
        // children.
        EndStairsBonus* stairs = Flight(count, 0.4f, 0.2f);
        Frames(1);
        EXPECT_EQ(stairs->transform()->childCount(), 0) << count;
    }
}

TEST_F(EndStairsBonusTest, OneStairIsRedLabelledX1HalfARiseAboveTheObject) {
    EndStairsBonus* stairs = Flight(1, 0.5f, 0.2f, {2.f, 1.f, 50.f});
    EXPECT_EQ(stairs->transform()->childCount(), 0) << "built when it starts, not when created";
    Frames(1);
    ASSERT_EQ(stairs->transform()->childCount(), 1);
    EXPECT_EQ(Label(stairs, 0), "x1");
    // Red at full hue with 0.8 as the highest channel and 0.16 as the lowest; the other colour
    // tests use the same two limits.
    ExpectColour(Colour(stairs, 0), {0.8f, 0.16f, 0.16f, 1.f}, "stair 0");
    const glm::vec3 p = stairs->transform()->GetChild(0)->position();
    EXPECT_FLOAT_EQ(p.x, 2.f);
    // The object stands at y 1 and half of the 0.5 rise is added, giving 1 + 0.25 = 1.25.
    EXPECT_FLOAT_EQ(p.y, 1.25f);
    EXPECT_FLOAT_EQ(p.z, 50.f);
}

TEST_F(EndStairsBonusTest, StairIIsChildIThreeUnitsOnAndOneRiseUp) {
    const float h = 0.35f;
    EndStairsBonus* stairs = Flight(24, h, 0.2f, {0.f, 0.2f, 300.f});
    Frames(1);
    ASSERT_EQ(stairs->transform()->childCount(), 24);
    for (int i = 0; i < 24; ++i) {
        const glm::vec3 p = stairs->transform()->GetChild(i)->position();
        EXPECT_NEAR(p.z, 300.f + 3.f * static_cast<float>(i), 1e-3f) << i;
        // The half rise puts a stair's centre between its bottom and top. For the last one, i =
        // 23: 0.2 + 0.35 x 23 + 0.175 = 8.425.
        EXPECT_NEAR(p.y, 0.2f + h * static_cast<float>(i) + h * 0.5f, 1e-4f) << i;
        EXPECT_FLOAT_EQ(p.x, 0.f);
        EXPECT_EQ(stairs->transform()->GetChild(i)->rotation(), glm::quat(1.f, 0.f, 0.f, 0.f));
    }
}

TEST_F(EndStairsBonusTest, BuiltFromWhereTheObjectStandsWhenItStarts) {
    EndStairsBonus* stairs = Flight(3, 0.4f, 0.2f, {0.f, 0.f, 10.f});
    // Moved after creation but before the first frame, so the stairs must start from z 40 and not
    // from the z 10 they were created at.
    stairs->transform()->SetPosition({0.f, 0.f, 40.f});
    Frames(1);
    EXPECT_NEAR(stairs->transform()->GetChild(0)->position().z, 40.f, 1e-4f);
    Frames(3);
    EXPECT_EQ(stairs->transform()->childCount(), 3) << "built once";
}

TEST_F(EndStairsBonusTest, LabelsInTheDefaultFloatForm) {
    struct Case {
        float step;
        int count;
        std::vector<std::string> labels;
    };
    // Each label is step x i + 1 with no trailing zeros, so 0.2 x 5 + 1 reads "x2". A third is cut
    // to seven significant digits, a zero step repeats "x1", and a negative step runs through "x0"
    // into negative values without being clamped.
    const Case cases[] = {
        {0.2f,
         12,
         {"x1", "x1.2", "x1.4", "x1.6", "x1.8", "x2", "x2.2", "x2.4", "x2.6", "x2.8", "x3", "x3.2"}},
        {0.f, 4, {"x1", "x1", "x1", "x1"}},
        {0.25f, 5, {"x1", "x1.25", "x1.5", "x1.75", "x2"}},
        {0.1f, 11, {"x1", "x1.1", "x1.2", "x1.3", "x1.4", "x1.5", "x1.6", "x1.7", "x1.8", "x1.9", "x2"}},
        {1.f / 3.f, 3, {"x1", "x1.333333", "x1.666667"}},
        {-0.5f, 4, {"x1", "x0.5", "x0", "x-0.5"}},
        {1.5f, 3, {"x1", "x2.5", "x4"}},
    };
    for (const Case& c : cases) {
        EndStairsBonus* stairs = Flight(c.count, 0.3f, c.step);
        Frames(1);
        ASSERT_EQ(stairs->transform()->childCount(), c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(Label(stairs, i), c.labels[static_cast<size_t>(i)])
                << "step " << c.step << " stair " << i;
            // GetBonus gives the number behind the label, checked separately because the text is
            // rounded.
            EXPECT_FLOAT_EQ(stairs->GetBonus(i), c.step * static_cast<float>(i) + 1.f);
        }
        engine::DestroyImmediate(stairs->gameObject());
    }
}

TEST_F(EndStairsBonusTest, LabelsIgnoreACommaDecimalLocale) {
    // Passing null only asks for the current locale. The answer is copied into a string because a
    // later setlocale call may overwrite the buffer it points to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // The second locale is tried only if the first is not installed; when both fail, the numeric
    // locale stays as it was.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(EndStairsBonus::BonusLabel(1.2f), "x1.2");
    EXPECT_EQ(EndStairsBonus::FloatText(0.8f), "0.8");
    // Restored before the skip below, which returns from the test, so that later tests do not
    // inherit a comma locale.
    std::setlocale(LC_NUMERIC, before.c_str());
    if (!comma) GTEST_SKIP() << "no comma locale installed; checked under the C locale only";
}

TEST_F(EndStairsBonusTest, HuesSpreadFromRedAndNeverReachHueOne) {
    struct Case {
        int count;
        std::vector<std::pair<int, glm::vec4>> expected;  // stair, colour
    };
    const glm::vec4 red{0.8f, 0.16f, 0.16f, 1.f};
    // Stair i gets hue i / count. With 4 stairs, stair 1 has hue 1/4, halfway from yellow to
    // green, so its red has dropped half of the way from 0.8 to 0.16, which is 0.48.
    const Case cases[] = {
        {3, {{0, red}, {1, {0.16f, 0.8f, 0.16f, 1.f}}, {2, {0.16f, 0.16f, 0.8f, 1.f}}}},
        {6,
         {{0, red},
          {1, {0.8f, 0.8f, 0.16f, 1.f}},
          {3, {0.16f, 0.8f, 0.8f, 1.f}},
          {5, {0.8f, 0.16f, 0.8f, 1.f}}}},
        // hue 1/4: between yellow and green; hue 3/4: between blue and magenta.
        {4, {{1, {0.48f, 0.8f, 0.16f, 1.f}}, {3, {0.48f, 0.16f, 0.8f, 1.f}}}},
        {2, {{0, red}, {1, {0.16f, 0.8f, 0.8f, 1.f}}}},
    };
    for (const Case& c : cases) {
        EndStairsBonus* stairs = Flight(c.count, 0.3f, 0.2f);
        Frames(1);
        for (const auto& [i, colour] : c.expected)
            ExpectColour(Colour(stairs, i), colour,
                         "count " + std::to_string(c.count) + " stair " + std::to_string(i));
        // The last stair is one step short of the full circle, so it never repeats the first.
        const glm::vec4 last = Colour(stairs, c.count - 1);
        // Dividing by count - 1 instead would put the last stair at hue 1, which is red again, and
        // fail here.
        EXPECT_GT(glm::length(last - red), 0.1f) << c.count;
        engine::DestroyImmediate(stairs->gameObject());
    }
}

// Hue in [0, 1) of an RGB colour, worked out from the channels rather than from the builder.
float HueOf(glm::vec4 c) {
    const float mx = std::max({c.x, c.y, c.z}), mn = std::min({c.x, c.y, c.z});
    const float d = mx - mn;
    // A grey has no hue, and returning early also avoids dividing by zero.
    if (d <= 0.f) return 0.f;
    // The largest channel picks the third of the circle: red around 0, green around 2, blue around
    // 4, in sixths. Comparing floats exactly is fine because mx is a copy of one of the channels.
    float h = mx == c.x ? (c.y - c.z) / d : mx == c.y ? 2.f + (c.z - c.x) / d : 4.f + (c.x - c.y) / d;
    h /= 6.f;
    // Hues between magenta and red come out negative and are wrapped round. For (0.8, 0.16, 0.8)
    // the red branch gives -1, then -1/6, and finally 5/6.
    return h < 0.f ? h + 1.f : h;
}

TEST_F(EndStairsBonusTest, FlightsOfTheLevelsSweepTheHuesStairByStairWithTheirLabels) {
    struct Case {
        int count;
        float step;
        std::vector<std::pair<int, std::string>> labels;  // stair, label
    };
    // Only a few stairs per flight have their label listed, while hue and brightness are checked
    // on every stair. The last label of 64 stairs at step 0.5 is 63 x 0.5 + 1 = 32.5.
    const Case cases[] = {
        {10, 0.2f, {{0, "x1"}, {1, "x1.2"}, {9, "x2.8"}}},
        {10, 0.25f, {{3, "x1.75"}, {9, "x3.25"}}},
        {25, 0.2f, {{5, "x2"}, {24, "x5.8"}}},
        {64, 0.5f, {{1, "x1.5"}, {63, "x32.5"}}},
        {100, 0.2f, {{0, "x1"}, {45, "x10"}, {63, "x13.6"}, {99, "x20.8"}}},
        // Where step x i + 1 in float lands one step off the decimal value (8.200001), the
        // label still reads as the designer wrote the step.
        {50, 0.2f, {{36, "x8.2"}, {42, "x9.4"}}},
        {90, 0.1f, {{72, "x8.2"}, {77, "x8.7"}, {89, "x9.9"}}},
        {30, 0.3f, {{24, "x8.2"}, {29, "x9.7"}}},
    };
    for (const Case& c : cases) {
        EndStairsBonus* stairs = Flight(c.count, 1.7f, c.step);
        Frames(1);
        ASSERT_EQ(stairs->transform()->childCount(), c.count);
        const std::string what =
            "count " + std::to_string(c.count) + " step " + EndStairsBonus::FloatText(c.step);
        for (int i = 0; i < c.count; ++i) {
            const glm::vec4 colour = Colour(stairs, i);
            // The tolerance does not wrap round the circle: if stair 0 had slightly less green
            // than blue, its hue would come out near 1 and fail.
            EXPECT_NEAR(HueOf(colour), static_cast<float>(i) / static_cast<float>(c.count), 1e-4f)
                << what << " stair " << i;
            EXPECT_NEAR(std::max({colour.x, colour.y, colour.z}), 0.8f, 1e-5f) << what << " stair " << i;
            EXPECT_NEAR(std::min({colour.x, colour.y, colour.z}), 0.16f, 1e-5f) << what << " stair " << i;
        }
        // Neighbours a visible step apart round the circle, the last one short of red again.
        EXPECT_GT(glm::length(Colour(stairs, 1) - Colour(stairs, 0)), 0.02f) << what;
        EXPECT_NEAR(HueOf(Colour(stairs, c.count - 1)), 1.f - 1.f / static_cast<float>(c.count), 1e-4f)
            << what;
        for (const auto& [i, label] : c.labels) EXPECT_EQ(Label(stairs, i), label) << what << " stair " << i;
        engine::DestroyImmediate(stairs->gameObject());
    }
}

TEST_F(EndStairsBonusTest, EachStairRecolouredAloneTheTemplateMaterialKeepsItsColour) {
    EndStairsBonus* stairs = Flight(5, 0.3f, 0.2f);
    Frames(1);
    // The colours differ although both stairs were given the same material, so each renderer must
    // have its own copy to recolour.
    EXPECT_NE(Colour(stairs, 0), Colour(stairs, 1));
    EXPECT_EQ(shared->GetColor(engine::Material::kBaseColor), glm::vec4(0.5f, 0.5f, 0.5f, 1.f));
}

TEST_F(EndStairsBonusTest, ChildKIsTheStairBuiltInStepK) {
    EndStairsBonus* stairs = Flight(9, 0.3f, 0.5f);
    Frames(1);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(Label(stairs, k), EndStairsBonus::BonusLabel(stairs->LabelValue(k))) << k;
    EXPECT_EQ(Label(stairs, 8), "x5");
}

TEST_F(EndStairsBonusTest, OnlyTheFirstStairWithNoRiserUnderItStandsItsLabelOnTheTread) {
    EndStairsBonus* stairs = Flight(3, 0.4f, 0.2f);
    Frames(1);
    // Stair 0 takes the template's tread position; the stairs after it keep the riser position the
    // label was created with.
    EXPECT_EQ(StairAt(stairs, 0)->bonusText->transform()->localPosition(), glm::vec3(0.f, 0.6f, 0.f));
    for (int i : {1, 2})
        EXPECT_EQ(StairAt(stairs, i)->bonusText->transform()->localPosition(), glm::vec3(0.f, -0.5f, -1.f))
            << i;
}

TEST_F(EndStairsBonusTest, FlightStaysOutOfSightUntilTheCameraComesNearThenStays) {
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera->transform()->SetPosition({0.f, 6.f, 0.f});
    EndStairsBonus* stairs = Flight(4, 0.4f, 0.2f, {0.f, 0.f, 100.f});
    stairs->revealDistance = 60.f;
    auto shownStairs = [&] {
        int shown = 0;
        for (int i = 0; i < 4; ++i) {
            const BonusStair* s = StairAt(stairs, i);
            // A stair's mesh and its label must switch together; a label left on alone would float
            // in view before its stair.
            EXPECT_EQ(s->stairRenderer->enabled(), s->bonusText->enabled()) << "stair " << i << " as a whole";
            shown += s->stairRenderer->enabled() ? 1 : 0;
        }
        return shown;
    };
    Frames(1);
    EXPECT_FALSE(stairs->revealed());
    EXPECT_EQ(shownStairs(), 0);
    // The flight begins at z 100, so with a reveal distance of 60 the change falls between camera
    // z 39 and z 41.
    camera->transform()->SetPosition({0.f, 6.f, 39.f});
    Frames(1);
    EXPECT_EQ(shownStairs(), 0) << "61 units away";
    camera->transform()->SetPosition({0.f, 6.f, 41.f});
    Frames(1);
    EXPECT_TRUE(stairs->revealed());
    EXPECT_EQ(shownStairs(), 4);
    // The bonus camera pulls back over the pyramid: the flight stays in view.
    camera->transform()->SetPosition({0.f, 30.f, 0.f});
    Frames(1);
    EXPECT_EQ(shownStairs(), 4);
}

TEST_F(EndStairsBonusTest, FlightWithoutARevealDistanceOrBuiltInViewShowsAtOnce) {
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera->transform()->SetPosition({0.f, 6.f, 90.f});
    EndStairsBonus* near = Flight(2, 0.4f, 0.2f, {0.f, 0.f, 100.f});
    // This flight has a reveal distance but is built only 10 units ahead of the camera, so it must
    // be visible after its very first frame.
    near->revealDistance = 60.f;
    // With revealDistance left at its default, distance plays no part: this flight is 410 units
    // ahead of the camera and still shows.
    EndStairsBonus* plain = Flight(2, 0.4f, 0.2f, {0.f, 0.f, 500.f});
    Frames(1);
    for (EndStairsBonus* stairs : {near, plain}) {
        EXPECT_TRUE(stairs->revealed());
        EXPECT_TRUE(StairAt(stairs, 1)->stairRenderer->enabled());
        EXPECT_TRUE(StairAt(stairs, 1)->bonusText->enabled());
    }
}

}  // namespace
