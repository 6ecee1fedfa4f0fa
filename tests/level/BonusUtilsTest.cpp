// Gate arithmetic, labels and random bonus draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "EngineFixture.h"
#include "level/BonusUtils.h"
#include "platform/core/Random.h"

namespace {

// Checks the arithmetic behind a gate: how many runners a bonus adds to a squad, how it is
// labelled, and which bonuses a random draw can yield. Amounts and labels are pure functions and
// are tested from tables of cases. The draws depend on the global random state, so those tests
// seed it first, which makes them repeatable.
struct AmountCase {
    const char* what;
    BonusType type;
    int value;
    int current;
    int expected;
};

// Turns each row into a test of its own. The tests are named by index, because names in this
// framework cannot contain the blanks and signs found in what.
class BonusUtilsAmountTest : public ::testing::TestWithParam<AmountCase> {};

TEST_P(BonusUtilsAmountTest, YieldsTheRunnersNeeded) {
    const AmountCase& c = GetParam();
    EXPECT_EQ(BonusUtils::GetRunnersAmountToAdd(c.current, Bonus(c.type, c.value)), c.expected) << c.what;
}

// A multiplier yields value * current - current: 3 * 12 - 12 = 24, and -2 * 10 - 10 = -30. Only
// the final difference may be clamped to the int range: for x2 on INT_MAX the product does not fit
// but the answer, INT_MAX, does, and clamping the product first would give 0.
INSTANTIATE_TEST_SUITE_P(
    BonusUtils, BonusUtilsAmountTest,
    ::testing::Values(
        AmountCase{"+20 on 12", BonusType::Add, 20, 12, 20},
        AmountCase{"x3 on 12", BonusType::Multiply, 3, 12, 24},
        AmountCase{"x2 on 12", BonusType::Multiply, 2, 12, 12},
        AmountCase{"x8 on 1", BonusType::Multiply, 8, 1, 7},
        AmountCase{"+100 ignores the squad", BonusType::Add, 100, 5000, 100},
        AmountCase{"x1 adds nothing", BonusType::Multiply, 1, 12, 0},
        AmountCase{"x0 gives minus the squad", BonusType::Multiply, 0, 12, -12},
        AmountCase{"negative add passes through", BonusType::Add, -5, 12, -5},
        AmountCase{"negative multiplier", BonusType::Multiply, -2, 10, -30},
        AmountCase{"empty squad", BonusType::Multiply, 5, 0, 0},
        AmountCase{"x2 on the largest squad saturates", BonusType::Multiply, 2, INT_MAX, INT_MAX},
        AmountCase{"huge multiplier saturates high", BonusType::Multiply, INT_MAX, 3, INT_MAX},
        AmountCase{"huge negative multiplier saturates low", BonusType::Multiply, INT_MIN, 3, INT_MIN},
        AmountCase{"just below the limit is exact", BonusType::Multiply, 2, 1073741823, 1073741823},
        AmountCase{"unknown type adds nothing", static_cast<BonusType>(7), 20, 12, 0}),
    [](const ::testing::TestParamInfo<AmountCase>& info) { return "Case" + std::to_string(info.index); });

struct LabelCase {
    BonusType type;
    int value;
    const char* expected;
};

// The type only puts a prefix in front of the plain number, so a negative add reads "+-5", and an
// unknown type has no prefix at all.
TEST(BonusUtilsLabelTest, FormatsSignAndPlainDecimal) {
    const std::vector<LabelCase> cases = {
        {BonusType::Add, 20, "+20"},
        {BonusType::Multiply, 3, "x3"},
        {BonusType::Add, -5, "+-5"},
        {BonusType::Multiply, 0, "x0"},
        {BonusType::Add, 0, "+0"},
        {BonusType::Multiply, -1, "x-1"},
        {BonusType::Add, INT_MIN, "+-2147483648"},
        {static_cast<BonusType>(9), 42, "42"},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(BonusUtils::GetBonusString(Bonus(c.type, c.value)), c.expected)
            << "type " << static_cast<int>(c.type) << " value " << c.value;
}

// 10 to 70 in steps of 5 makes 13 values, at indexes 0 to 12; 80, 90 and 100 bring the table to
// 16.
TEST(BonusUtilsTablesTest, HoldTheDesignedSteps) {
    EXPECT_EQ(BonusUtils::addValues.size(), 16u);
    EXPECT_EQ(BonusUtils::addValues.front(), 10);
    EXPECT_EQ(BonusUtils::addValues.back(), 100);
    EXPECT_TRUE(std::is_sorted(BonusUtils::addValues.begin(), BonusUtils::addValues.end()));
    EXPECT_EQ(BonusUtils::addValues[12], 70);  // steps of 5 up to 70, then 10
    EXPECT_EQ(BonusUtils::addValues[13], 80);
    EXPECT_EQ(std::vector<int>(BonusUtils::multiplyValues.begin(), BonusUtils::multiplyValues.end()),
              (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
}

class BonusUtilsRandomTest : public EngineTest {};

TEST_F(BonusUtilsRandomTest, DrawsOnlyTableValuesAndReachesEveryOne) {
    engine::Random::InitState(1234);
    const std::set<int> adds(BonusUtils::addValues.begin(), BonusUtils::addValues.end());
    const std::set<int> mults(BonusUtils::multiplyValues.begin(), BonusUtils::multiplyValues.end());
    std::set<int> seenAdds, seenMults;
    int addCount = 0;
    // About 2000 draws fall to each type, so each of the 16 add values is expected some 125 times
    // and each of the 7 multipliers some 285 times. Missing one by chance is very unlikely, and
    // the fixed seed keeps the outcome the same from run to run.
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const Bonus b = BonusUtils::GetRandomBonus();
        if (b.GetBonusType() == BonusType::Add) {
            ++addCount;
            ASSERT_TRUE(adds.count(b.GetValue())) << b.GetValue();
            seenAdds.insert(b.GetValue());
        } else {
            ASSERT_EQ(b.GetBonusType(), BonusType::Multiply);
            ASSERT_TRUE(mults.count(b.GetValue())) << b.GetValue();
            seenMults.insert(b.GetValue());
        }
    }
    EXPECT_EQ(seenAdds, adds);
    EXPECT_EQ(seenMults, mults);
    // Each type has probability 1/2; 4000 draws sit well within 45-55 %.
    EXPECT_GT(addCount, draws * 45 / 100);
    // The accepted band is 1800 to 2200. The standard deviation is about 32, so its edges lie more
    // than six deviations from 2000.
    EXPECT_LT(addCount, draws * 55 / 100);
}

TEST_F(BonusUtilsRandomTest, SameSeedDrawsTheSameBonuses) {
    auto drawSome = [] {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < 32; ++i) {
            const Bonus b = BonusUtils::GetRandomBonus();
            // Stored as pairs of ints so that two whole sequences can be compared with ==.
            out.emplace_back(static_cast<int>(b.GetBonusType()), b.GetValue());
        }
        return out;
    };
    engine::Random::InitState(99);
    const auto first = drawSome();
    // Going back to the seed must restart the sequence; without this the second batch would carry
    // on from draw 33.
    engine::Random::InitState(99);
    EXPECT_EQ(drawSome(), first);
}

}  // namespace
