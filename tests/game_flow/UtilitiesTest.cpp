// Utilities: coin text, vector component replacement, emptying a parent, screen centre and
// panel show/hide.
#include <gtest/gtest.h>

#include <climits>

#include "EngineFixture.h"
#include "core/Utils.h"
#include "core/VectorExtension.h"
#include "game_flow/TransformExtension.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/PanelGroup.h"

namespace {

using Quillo::Utils;

// Checks small helpers that the game code shares, mostly at their edges: zero, negative and
// extreme numbers, empty lists and null arguments. The text, vector and search helpers are
// compared by return value alone. Clearing a parent and switching panels are checked through the
// objects they change, and clearing also depends on when the frame ends.
TEST(CoinText, FormatAmountString) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1 000"},
        {1005, "1 005"},
        {1234, "1 234"},
        {99999, "99 999"},
        {999999, "999 999"},
        // A million and above keeps grouping instead of showing nothing.
        {1000000, "1 000 000"},
        {1000001, "1 000 001"},
        {12345678, "12 345 678"},
        {100000000, "100 000 000"},
        {INT_MAX, "2 147 483 647"},
        {-50, "-50"},
        {-999, "-999"},
        // Negatives of four or more digits group like positives, sign in front.
        {-1000, "-1 000"},
        {-1234567, "-1 234 567"},
        {INT_MIN, "-2 147 483 648"},
    };
    // Digits are grouped in threes from the right and the sign is not counted, so -999 has no gap
    // while -1000 has one. INT_MIN has no positive counterpart in an int, so simply negating the
    // amount would overflow.
    for (const auto& [amount, text] : cases) EXPECT_EQ(Utils::FormatAmountString(amount), text) << amount;
}

TEST(VectorWith, ReplacesOnlyTheGivenComponents) {
    const glm::vec3 v(1, 2, 3);
    EXPECT_EQ(Quillo::With(v), v);
    EXPECT_EQ(Quillo::With(v, 9.f), glm::vec3(9, 2, 3));
    // An empty argument stands for "keep this component", which is how y can be replaced without
    // giving x.
    EXPECT_EQ(Quillo::With(v, {}, 9.f), glm::vec3(1, 9, 3));
    EXPECT_EQ(Quillo::With(v, {}, {}, 0.f), glm::vec3(1, 2, 0));  // zero is a value, not "absent"
    EXPECT_EQ(Quillo::VectorExtension::With(v, 4.f, 5.f, 6.f), glm::vec3(4, 5, 6));
}

class UtilitiesTest : public EngineTest {};

TEST_F(UtilitiesTest, ClearDetachesAtOnceAndDestroysAtFrameEnd) {
    auto* parent = engine::GameObject::Create("Parent");
    // A Ref turns false once its object is destroyed, so the children can be asked about
    // afterwards without touching freed memory.
    std::vector<engine::Ref<engine::GameObject>> kids;
    for (int i = 0; i < 3; ++i) kids.emplace_back(engine::GameObject::Create("kid", parent->transform()));
    Quillo::TransformExtension::Clear(parent->transform());
    EXPECT_EQ(parent->transform()->childCount(), 0);
    // The children have left the parent but still exist, so pointers to them stay usable until the
    // frame ends.
    for (auto& k : kids) EXPECT_TRUE(k);
    Frames(1);
    for (auto& k : kids) EXPECT_FALSE(k);
    Quillo::TransformExtension::Clear(parent->transform());  // empty: nothing to do
    Quillo::TransformExtension::Clear(nullptr);
}

TEST_F(UtilitiesTest, ScreenCenterIsHalfTheScreenAsFloats) {
    // Odd sizes expose integer division, which would give 540 and 960 in place of 540.5 and 960.5.
    engine::Screen::SetSize(1081, 1921);
    EXPECT_EQ(Utils::GetScreenCenter(), glm::vec2(540.5f, 960.5f));
    engine::Screen::SetSize(1080, 1920);
    EXPECT_EQ(Utils::GetScreenCenter(), glm::vec2(540.f, 960.f));
}

TEST_F(UtilitiesTest, HideAllShowsOnlyTheChosenPanelAndNullHidesAll) {
    std::vector<engine::Ref<engine::PanelGroup>> panels;
    for (int i = 0; i < 3; ++i)
        panels.emplace_back(engine::GameObject::Create("p")->AddComponent<engine::PanelGroup>());
    // The chosen panel is matched by pointer within the list; alpha, interactable and
    // blocksRaycasts change together, so a hidden panel cannot swallow clicks.
    Utils::HideAllCGs(panels, panels[1].Get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(panels[i]->alpha, i == 1 ? 1.f : 0.f);
        EXPECT_EQ(panels[i]->interactable, i == 1);
        EXPECT_EQ(panels[i]->blocksRaycasts, i == 1);
        EXPECT_TRUE(panels[i]->gameObject()->activeSelf());  // hidden, never deactivated
    }
    Utils::HideAllCGs(panels, nullptr);
    for (auto& p : panels) EXPECT_EQ(p->alpha, 0.f);
    // The panels were just hidden, so the flag checked next can only come from EnableCG.
    Utils::EnableCG(panels[2].Get());
    EXPECT_TRUE(panels[2]->interactable);
    Utils::DisableCG(panels[2].Get());
    EXPECT_FALSE(panels[2]->blocksRaycasts);
}

TEST_F(UtilitiesTest, ClosestSearches) {
    auto* a = engine::GameObject::Create("a")->transform();
    auto* b = engine::GameObject::Create("b")->transform();
    a->SetPosition({5, 0, 0});
    b->SetPosition({-2, 0, 0});
    // b lies at a distance of 2 on the negative side and a at 5, so the distance counts and not
    // the signed coordinate.
    EXPECT_EQ(Utils::GetClosestTransform({0, 0, 0}, {a, b}), b);
    EXPECT_EQ(Utils::GetClosestTransform({0, 0, 0}, {}), nullptr);
    // Points 1 and 2 are both at a distance of 1; on a tie the lower index wins.
    EXPECT_EQ(Utils::GetClosestPointIndex({4, 0, 0}, {{0, 0, 0}, {5, 0, 0}, {5, 0, 0}}), 1);
    EXPECT_EQ(Utils::GetClosestPointIndex({4, 0, 0}, {}), -1);
}

}  // namespace
