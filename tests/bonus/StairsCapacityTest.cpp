// The level data refuses a flight of stairs too short for the largest pyramid a designed level
// can bring to the finish, counting random gates at their best draw.
#include <gtest/gtest.h>

#include <filesystem>

#include "scene/LevelData.h"

namespace {

std::string CapacityFile(const std::string& gates, int stairs) {
    std::string t = R"("tuning": {)";
    bool first = true;
    for (const auto& k : tumbleguard::RequiredTuningKeys()) {
        double v = std::string(k.name) == "fogEnd" ? 100.0 : k.min;
        t += (first ? "" : ",") + std::string("\"") + k.name + "\": " + std::to_string(v);
        first = false;
    }
    t += "}";
    return "{" + t + R"(, "chunks": [{"name": "g", "length": 100, "items": [)" + gates +
           R"(]}], "finish": {"length": 40, "stairs": )" + std::to_string(stairs) +
           R"(, "stairDepth": 2, "stairRise": 0.3, "bonusStep": 0.2}, "levels": [{"name": "one", "chunks": ["g"]}]})";
}

TEST(StairsCapacity, BestCaseRunnersByTheBetterDoorAndTheBestRandomDraw) {
    struct Case {
        std::string gates;
        int runners;
    };
    const Case cases[] = {
        {"", 1},
        {R"({"type": "gate", "z": 10, "left": "+5", "right": "+10"})", 11},
        {R"({"type": "gate", "z": 10, "left": "+5", "right": "x3"}, {"type": "gate", "z": 20, "left": "x2", "right": "+25"})", 31},
        // A random gate: +100 beats x8 for a small squad, x8 wins from 15 on.
        {R"({"type": "gate", "z": 10, "random": true})", 101},
        {R"({"type": "gate", "z": 10, "left": "+14", "right": "+1"}, {"type": "gate", "z": 20, "random": true})", 120},
        {R"({"type": "gate", "z": 10, "left": "+15", "right": "+1"}, {"type": "gate", "z": 20, "random": true})", 128},
    };
    for (const Case& c : cases) {
        auto r = tumbleguard::ParseLevelData(CapacityFile(c.gates, 1000), "levels.json");
        ASSERT_TRUE(r.data) << r.error;
        EXPECT_EQ(tumbleguard::BestCaseRunners(*r.data, r.data->levels[0], 1), c.runners) << c.gates;
    }
}

TEST(StairsCapacity, BestCaseSaturatesInsteadOfOverflowing) {
    std::string gates;
    for (int i = 0; i < 12; ++i) gates += std::string(i ? ", " : "") + R"({"type": "gate", "z": )" + std::to_string(i * 5) + R"(, "random": true})";
    auto r = tumbleguard::ParseLevelData(CapacityFile(gates, 1000), "levels.json");
    ASSERT_FALSE(r.data);
    EXPECT_NE(r.error.find("2147483647 runners"), std::string::npos) << r.error;
}

TEST(StairsCapacity, PyramidWidthTable) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {6, 3}, {7, 4}, {22, 7},
                                         {66, 11}, {67, 12}, {500, 32}, {2147483647, 65536}};
    for (const auto& [n, w] : cases) EXPECT_EQ(tumbleguard::PyramidWidth(n), w) << n;
}

TEST(StairsCapacity, TooFewStairsIsRefusedNamingTheFileAndPath) {
    // +10 then x3: 33 runners, a pyramid of 8 lines.
    const std::string gates = R"({"type": "gate", "z": 10, "left": "+10", "right": "+2"}, {"type": "gate", "z": 20, "left": "x3", "right": "+1"})";
    auto fits = tumbleguard::ParseLevelData(CapacityFile(gates, 8), "levels.json");
    EXPECT_TRUE(fits.data) << fits.error;
    auto shortFlight = tumbleguard::ParseLevelData(CapacityFile(gates, 7), "levels.json");
    ASSERT_FALSE(shortFlight.data);
    EXPECT_EQ(shortFlight.error.rfind("levels.json: finish.stairs: ", 0), 0u) << shortFlight.error;
    EXPECT_NE(shortFlight.error.find("level 0 (\"one\") can finish with 33 runners, a pyramid of 8 lines"),
              std::string::npos)
        << shortFlight.error;
}

TEST(StairsCapacity, ShippedLevelsFitTheirStairs) {
    auto r = tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    for (const auto& level : r.data->levels)
        EXPECT_GE(r.data->finish.stairs,
                  tumbleguard::PyramidWidth(tumbleguard::BestCaseRunners(*r.data, level, tumbleguard::kStartRunners)))
            << level.name;
}

}  // namespace
