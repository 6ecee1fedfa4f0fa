// A box sized to its text: the measure in use, its bounds, and refitting when the text changes.
#include <gtest/gtest.h>

#include "UiScene.h"
#include "platform/ui/FitToText.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasure.h"

using namespace engine;

namespace {

class FitToTextTest : public uitest::UiTest {
  protected:
    void TearDown() override {
        TextMeasure::Install({});
        uitest::UiTest::TearDown();
    }
    FitToText* MakePill(const std::string& text) {
        Canvas* canvas = uitest::MakeCanvas("canvas");
        GameObject* pill = uitest::MakeElement("pill", canvas, {540, 960}, {100, 50});
        label = GameObject::Create("label", pill->transform())->AddComponent<Text>();
        label->text = text;
        label->fontSize = 50.f;
        auto* fit = pill->AddComponent<FitToText>();
        fit->text = label;
        fit->extraWidth = 60.f;
        fit->minWidth = 120.f;
        fit->maxWidth = 600.f;
        return fit;
    }
    float Width() const {
        return label->transform()->parent()->gameObject()->GetComponent<RectTransform>()->sizeDelta.x;
    }
    Text* label = nullptr;
};

TEST_F(FitToTextTest, WidthIsTheTextsPlusItsRoomWithinBounds) {
    TextMeasure::Install([](std::string_view t, float size) { return float(t.size()) * size * 0.5f; });
    struct Case {
        const char* text;
        float width;
    };
    const Case cases[] = {
        {"", 120.f},                         // nothing to show: the least width
        {"1", 120.f},                        // 25 + 60 under the least
        {"9 999", 185.f},                    // 125 + 60
        {"9 999 999", 285.f},                // 225 + 60
        {"999 999 999 999 999 999", 600.f},  // capped
    };
    FitToText* fit = MakePill("");
    for (const Case& c : cases) {
        label->text = c.text;
        uitest::Tick();
        EXPECT_FLOAT_EQ(Width(), c.width) << c.text;
        EXPECT_FLOAT_EQ(fit->FittedWidth(), c.width) << c.text;
    }
}

TEST_F(FitToTextTest, BrokenMeasuresAndBoundsFallBackToSaneWidths) {
    FitToText* fit = MakePill("12345");
    // No measure installed: the estimate, which grows with every character.
    EXPECT_FLOAT_EQ(TextMeasure::Width("12345", 50.f), 5.f * TextMeasure::kEstimateEm * 50.f);
    EXPECT_GT(TextMeasure::Width("123456", 50.f), TextMeasure::Width("12345", 50.f));
    EXPECT_EQ(TextMeasure::Width("12345", 0.f), 0.f);
    EXPECT_EQ(TextMeasure::Width("12345", std::nanf("")), 0.f);
    // A measure answering NaN or a negative width is not believed.
    TextMeasure::Install([](std::string_view, float) { return std::nanf(""); });
    EXPECT_FLOAT_EQ(TextMeasure::Width("12345", 50.f), TextMeasure::Estimate("12345", 50.f));
    TextMeasure::Install([](std::string_view, float) { return -5.f; });
    EXPECT_FLOAT_EQ(TextMeasure::Width("12345", 50.f), TextMeasure::Estimate("12345", 50.f));
    // Bounds the wrong way round or not finite never give a negative or NaN width.
    fit->minWidth = 300.f;
    fit->maxWidth = 100.f;
    EXPECT_FLOAT_EQ(fit->FittedWidth(), 300.f);
    fit->minWidth = std::nanf("");
    fit->maxWidth = std::nanf("");
    fit->extraWidth = std::nanf("");
    EXPECT_FLOAT_EQ(fit->FittedWidth(), 0.f);
}

}  // namespace
