// The level data refuses a finish too short for the largest pyramid a designed level is built
// to bring to it (random gates at their largest add) and a rise that would not put every
// pyramid line on its stair; each level's own flight holds its luckiest crowd up to that length.
#include <gtest/gtest.h>

#include <filesystem>

#include "bonus/BonusRunnersParent.h"
#include "scene/LevelData.h"

namespace {

std::string CapacityFile(const std::vector<std::string>& levelGates, int stairs,
                         const std::string& rise = "1.7") {
    std::string t = R"("tuning": {)";
    bool first = true;
    for (const auto& k : tumbleguard::RequiredTuningKeys()) {
        double v = std::string(k.name) == "fogEnd" ? 100.0 : k.min;
        t += (first ? "" : ",") + std::string("\"") + k.name + "\": " + std::to_string(v);
        first = false;
    }
    t += "}";
    // One chunk and one level per entry: level i runs chunk "g<i>".
    std::string chunks, levels;
    for (size_t i = 0; i < levelGates.size(); ++i) {
        const std::string name = "g" + std::to_string(i);
        chunks += (i ? ", " : "") + std::string(R"({"name": ")") + name + R"(", "length": 100, "items": [)" +
                  levelGates[i] + "]}";
        levels += (i ? ", " : "") + std::string(R"({"name": "level )") + std::to_string(i) +
                  R"(", "chunks": [")" + name + R"("]})";
    }
    return "{" + t + R"(, "chunks": [)" + chunks + R"(], "finish": {"length": 40, "stairs": )" +
           std::to_string(stairs) + R"(, "stairDepth": 3, "stairRise": )" + rise +
           R"(, "bonusStep": 0.2}, "levels": [)" + levels + "]}";
}

std::string Gate(int z, const std::string& left, const std::string& right) {
    return R"({"type": "gate", "z": )" + std::to_string(z) + R"(, "left": ")" + left + R"(", "right": ")" +
           right + R"("})";
}
std::string RandomGate(int z) {
    return R"({"type": "gate", "z": )" + std::to_string(z) + R"(, "random": true})";
}

// The longest flight a file may ask for: the lines of a full squad's pyramid.
const int kFullSquadLines = tumbleguard::PyramidWidth(tumbleguard::kDefaultMaxSquadSize);

TEST(StairsCapacity, BoundsTakeTheBetterDoorAndARandomGateAtItsLargestAddOrBestDraw) {
    struct Case {
        std::string gates;
        int designed;  // random gates at +100
        int best;      // random gates at +100 or x8, whichever gives more
    };
    const Case cases[] = {
        {"", 1, 1},
        {Gate(10, "+5", "+10"), 11, 11},
        {Gate(10, "+5", "x3") + ", " + Gate(20, "x2", "+25"), 31, 31},
        {RandomGate(10), 101, 101},
        // x8 wins from a squad of 15 on; the design does not count on that luck.
        {Gate(10, "+14", "+1") + ", " + RandomGate(20), 115, 120},
        {Gate(10, "+15", "+1") + ", " + RandomGate(20), 116, 128},
        {Gate(10, "+49", "+1") + ", " + RandomGate(20), 150, 400},
        // Gates after a random one multiply what it gave.
        {Gate(10, "+9", "+1") + ", " + RandomGate(20) + ", " + Gate(30, "x2", "+50"), 220, 220},
        {RandomGate(10) + ", " + RandomGate(20) + ", " + RandomGate(30), 301, 6464},
    };
    for (const Case& c : cases) {
        auto r = tumbleguard::ParseLevelData(CapacityFile({c.gates}, kFullSquadLines), "levels.json");
        ASSERT_TRUE(r.data) << r.error;
        EXPECT_EQ(tumbleguard::DesignedBestRunners(*r.data, r.data->levels[0], 1), c.designed) << c.gates;
        EXPECT_EQ(tumbleguard::BestCaseRunners(*r.data, r.data->levels[0], 1), c.best) << c.gates;
    }
}

// Luck stops where the squad does; the design is counted in full, saturating, and refused.
TEST(StairsCapacity, TheLuckyBoundStopsAtTheSquadsMaximumAndTheDesignedOneSaturates) {
    std::string randoms;
    for (int i = 0; i < 12; ++i) randoms += (i ? ", " : "") + RandomGate(i * 5);
    auto luck = tumbleguard::ParseLevelData(CapacityFile({randoms}, kFullSquadLines), "levels.json");
    ASSERT_TRUE(luck.data) << luck.error;
    EXPECT_EQ(tumbleguard::BestCaseRunners(*luck.data, luck.data->levels[0], 1),
              tumbleguard::kDefaultMaxSquadSize);
    EXPECT_EQ(tumbleguard::FlightStairs(*luck.data, luck.data->levels[0]), kFullSquadLines)
        << "as long as the finish allows";

    std::string gates;
    for (int i = 0; i < 12; ++i) gates += (i ? ", " : "") + Gate(i * 5, "x10", "+1");
    auto designed = tumbleguard::ParseLevelData(CapacityFile({gates}, kFullSquadLines), "levels.json");
    ASSERT_FALSE(designed.data);
    EXPECT_NE(designed.error.find("2147483647 runners"), std::string::npos) << designed.error;
}

TEST(StairsCapacity, EachLevelGetsAStairForEveryLineItsLuckiestCrowdCouldMake) {
    const std::vector<std::string> levels = {
        "",                                                   // 1 runner: the shortest flight still
        Gate(10, "+20", "+1") + ", " + Gate(20, "x3", "+1"),  // 63 runners: 11 lines
        Gate(10, "+15", "+1") + ", " + RandomGate(20),        // 128 by an x8: 16 lines (+100 gives 116, 15)
        RandomGate(10) + ", " + RandomGate(20),               // 808: 40 lines, cut to the finish's 30
    };
    auto r = tumbleguard::ParseLevelData(CapacityFile(levels, 30), "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    const int expected[] = {tumbleguard::kMinFlightStairs, 11, 16, 30};
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(tumbleguard::FlightStairs(*r.data, r.data->levels[i]), expected[i]) << i;
    EXPECT_EQ(tumbleguard::LongestFlight(*r.data), 30);

    // A finish shorter than the shortest flight caps it too.
    auto tiny = tumbleguard::ParseLevelData(CapacityFile({""}, 4), "levels.json");
    ASSERT_TRUE(tiny.data) << tiny.error;
    EXPECT_EQ(tumbleguard::FlightStairs(*tiny.data, tiny.data->levels[0]), 4);
}

TEST(StairsCapacity, PyramidWidthTable) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1},  {2, 2},   {3, 2},   {4, 3},    {6, 3},
                                         {7, 4}, {22, 7}, {66, 11}, {67, 12}, {500, 32}, {2147483647, 65536}};
    for (const auto& [n, w] : cases) EXPECT_EQ(tumbleguard::PyramidWidth(n), w) << n;
}

TEST(StairsCapacity, TooFewStairsIsRefusedNamingTheFilePathAndLevel) {
    struct Case {
        std::vector<std::string> levels;
        int fits;  // the fewest stairs the file is accepted with
        std::string names;
    };
    const Case cases[] = {
        // +10 then x3: 33 runners, a pyramid of 8 lines.
        {{Gate(10, "+10", "+2") + ", " + Gate(20, "x3", "+1")},
         8,
         "level 0 (\"level 0\") can finish with 33 runners, a pyramid of 8 lines"},
        // A random gate then x2: (1 + 100) x 2 = 202 runners, 20 lines.
        {{RandomGate(10) + ", " + Gate(20, "x2", "+1")},
         20,
         "level 0 (\"level 0\") can finish with 202 runners, a pyramid of 20 lines"},
        // The first level that does not fit is the one named, wherever it stands.
        {{Gate(10, "+2", "+1"), Gate(10, "+20", "+1"), Gate(10, "+5", "+1")},
         6,
         "level 1 (\"level 1\") can finish with 21 runners, a pyramid of 6 lines"},
    };
    for (const Case& c : cases) {
        auto fits = tumbleguard::ParseLevelData(CapacityFile(c.levels, c.fits), "levels.json");
        EXPECT_TRUE(fits.data) << fits.error;
        auto shortFlight = tumbleguard::ParseLevelData(CapacityFile(c.levels, c.fits - 1), "levels.json");
        ASSERT_FALSE(shortFlight.data) << c.names;
        EXPECT_EQ(shortFlight.error.rfind(
                      "levels.json: finish.stairs: value " + std::to_string(c.fits - 1) + " is too few: ", 0),
                  0u)
            << shortFlight.error;
        EXPECT_NE(shortFlight.error.find(c.names), std::string::npos) << shortFlight.error;
    }
}

TEST(StairsCapacity, RiseMustBeOnePyramidLine) {
    auto good = tumbleguard::ParseLevelData(CapacityFile({""}, 4, "1.7"), "levels.json");
    EXPECT_TRUE(good.data) << good.error;
    EXPECT_FLOAT_EQ(good.data->finish.stairRise, BonusRunnersParent::kLineHeight);
    for (const char* rise : {"0", "0.3", "1.69", "1.71", "3.4"}) {
        auto r = tumbleguard::ParseLevelData(CapacityFile({""}, 4, rise), "levels.json");
        ASSERT_FALSE(r.data) << rise;
        EXPECT_EQ(
            r.error,
            std::string("levels.json: finish.stairRise: must be 1.7, the height of a pyramid line, so every "
                        "line lands on its stair; found ") +
                rise)
            << rise;
    }
}

TEST(StairsCapacity, ShippedLevelsFitTheirStairsAndTheHuesStepVisibly) {
    auto r = tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    for (const auto& level : r.data->levels) {
        const int designed = tumbleguard::PyramidWidth(
            tumbleguard::DesignedBestRunners(*r.data, level, tumbleguard::kStartRunners));
        EXPECT_GE(r.data->finish.stairs, designed) << level.name;
        EXPECT_GE(tumbleguard::FlightStairs(*r.data, level), designed) << level.name;
    }
    // Stair i's hue is i / stairs: past a hundred stairs neighbours look alike and the flight
    // reads as one colour.
    EXPECT_LE(r.data->finish.stairs, 100);
}

}  // namespace
