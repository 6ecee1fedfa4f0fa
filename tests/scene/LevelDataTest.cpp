// levels.json loading: a good file reads back as written; every kind of bad file is refused
// with one line that names the file and the JSON path of the fault.
#include <gtest/gtest.h>

#include "scene/LevelData.h"

using tumbleguard::ParseLevelData;

namespace {

std::string Tuning() {
    std::string t = R"("tuning": {)";
    bool first = true;
    for (const auto& k : tumbleguard::RequiredTuningKeys()) {
        t += (first ? "" : ",") + std::string("\"") + k.name + "\": " + std::to_string(k.min);
        first = false;
    }
    return t + "}";
}

std::string File(const std::string& chunks, const std::string& levels,
                 const std::string& finish = R"({"length": 40, "stairs": 40, "stairDepth": 2, "stairRise": 1.7})") {
    return "{" + Tuning() + R"(, "chunks": )" + chunks + R"(, "finish": )" + finish + R"(, "levels": )" + levels + "}";
}

const char* kChunks = R"([
  {"name": "runway", "length": 30},
  {"name": "gates", "length": 50, "items": [
     {"type": "gate", "z": 25, "left": "+20", "right": "x3"},
     {"type": "gate", "z": 45, "random": true},
     {"type": "coin", "x": -2, "z": 10}
  ]}
])";

}  // namespace

TEST(LevelData, GoodFileReadsBack) {
    auto r = ParseLevelData(File(kChunks, R"([{"name": "one", "chunks": ["runway", "gates", "runway"]}])"), "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    const auto& d = *r.data;
    ASSERT_EQ(d.chunks.size(), 2u);
    EXPECT_FLOAT_EQ(d.LevelLength(d.levels[0]), 110.f);
    const auto* gates = d.FindChunk("gates");
    ASSERT_TRUE(gates);
    ASSERT_EQ(gates->gates.size(), 2u);
    EXPECT_EQ(gates->gates[0].left.type, 0);
    EXPECT_EQ(gates->gates[0].left.value, 20);
    EXPECT_EQ(gates->gates[0].right.type, 1);
    EXPECT_EQ(gates->gates[0].right.value, 3);
    EXPECT_TRUE(gates->gates[1].random);
    ASSERT_EQ(gates->props.size(), 1u);
    EXPECT_EQ(gates->props[0].type, "coin");
    EXPECT_FLOAT_EQ(gates->props[0].x, -2.f);
    EXPECT_EQ(d.finish.stairs, 40);
}

TEST(LevelData, BadFilesNameFileAndPlace) {
    const std::string level = R"([{"name": "one", "chunks": ["runway"]}])";
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"{ not json", "levels.json:1:"},
        {"[]", "levels.json: $: expected an object"},
        {File(kChunks, R"([{"name": "one", "chunks": ["runwya"]}])"), "levels[0].chunks[0]: unknown chunk \"runwya\""},
        {File(kChunks, R"([{"name": "one", "chunks": []}])"), "levels[0].chunks: a level of zero length"},
        {File(kChunks, "[]"), "levels: at least one level"},
        {File(R"([{"name": "a"}])", level), "chunks[0]: missing field \"length\""},
        {File(R"([{"name": "a", "length": "long"}])", level), "chunks[0].length: expected a number, found string"},
        {File(R"([{"name": "a", "length": -4}])", level), "chunks[0].length: value -4 is outside"},
        {File(R"([{"name": "a", "length": 5}, {"name": "a", "length": 5}])", level), "chunks[1].name: chunk \"a\" is defined twice"},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 9, "random": true}]}])", level),
         "chunks[0].items[0].z: value 9 is outside [0, 5]"},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 2, "left": "20", "right": "x2"}]}])", level),
         "chunks[0].items[0].left: a bonus starts with '+' or 'x'"},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 2, "left": "+5", "right": "x0"}]}])", level),
         "chunks[0].items[0].right: a multiplier must be 1 to 10"},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 2, "left": "+5"}]}])", level),
         "chunks[0].items[0]: missing field \"right\""},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "dragon", "z": 2}]}])", level),
         "chunks[0].items[0].type: unknown item type \"dragon\""},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "coin", "z": 2, "spin": "fast"}]}])", level),
         "chunks[0].items[0].spin: expected a finite number"},
        {File(kChunks, level, R"({"length": 40, "stairs": 0, "stairDepth": 2, "stairRise": 1.7})"), "finish.stairs: value 0 is outside"},
        {File(kChunks, level, R"({"length": 40, "stairs": 2.5, "stairDepth": 2, "stairRise": 1.7})"), "finish.stairs: expected an integer"},
    };
    for (const Case& c : cases) {
        auto r = ParseLevelData(c.text, "levels.json");
        EXPECT_FALSE(r.data) << c.expected;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << "got: " << r.error << "\nwanted: " << c.expected;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

TEST(LevelData, TuningMustBeCompleteAndSpeltRight) {
    std::string good = File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])");
    std::string missing = good;
    missing.replace(missing.find("\"moveSpeed\""), 11, "\"moveSped\"");
    auto r = ParseLevelData(missing, "levels.json");
    EXPECT_NE(r.error.find("tuning: missing field \"moveSpeed\""), std::string::npos) << r.error;

    std::string extra = good;
    extra.replace(extra.find("\"tuning\": {") + 11, 0, "\"gravityy\": 3, ");
    r = ParseLevelData(extra, "levels.json");
    EXPECT_NE(r.error.find("tuning.gravityy: unknown tuning value"), std::string::npos) << r.error;
}

TEST(LevelData, ShippedLevelsLoad) {
    auto r = tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_GE(r.data->levels.size(), 5u);
}

// Values fine on their own but wrong together, or not whole where whole numbers are counted.
TEST(LevelData, TuningCrossChecks) {
    const std::string good = File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])");
    auto with = [&](const std::string& key, const std::string& value) {
        std::string text = good;
        const size_t at = text.find("\"" + key + "\": ");
        const size_t from = at + key.size() + 4;
        text.replace(from, text.find_first_of(",}", from) - from, value);
        return text;
    };
    struct Case {
        std::string key, value, expected;
    };
    const std::vector<Case> cases = {
        {"fogEnd", "0.5", "tuning.fogEnd: value 0.5 is outside"},
        {"fogStart", "300", "tuning.fogEnd: must be greater than fogStart"},
        {"coinValue", "2.5", "tuning.coinValue: expected a whole number"},
    };
    for (const Case& c : cases) {
        auto r = ParseLevelData(with(c.key, c.value), "levels.json");
        EXPECT_FALSE(r.data) << c.expected;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << "got: " << r.error << "\nwanted: " << c.expected;
    }
    EXPECT_TRUE(ParseLevelData(with("coinValue", "3"), "levels.json").data);
}

// Later levels never offer fewer gates than earlier ones.
TEST(LevelData, ShippedLevelsRiseInDifficulty) {
    auto r = tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    size_t previous = 0;
    for (const auto& level : r.data->levels) {
        size_t gates = 0;
        for (const auto& name : level.chunks) gates += r.data->FindChunk(name)->gates.size();
        EXPECT_GE(gates, previous) << level.name;
        EXPECT_GE(gates, 1u) << level.name;
        previous = gates;
    }
}

// The squad's maximum is optional, a whole number, and its default is the squad's own.
TEST(LevelData, MaxSquadSizeDefaultsAndMustBeAWholeNumber) {
    const std::string good = File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])",
                                  R"({"length": 40, "stairs": 20, "stairDepth": 2, "stairRise": 1.7})");
    auto withSquad = [&](const std::string& value) {
        std::string text = good;
        return text.replace(text.find("\"tuning\": {") + 11, 0, "\"maxSquadSize\": " + value + ", ");
    };
    auto r = ParseLevelData(good, "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->maxSquadSize, tumbleguard::kDefaultMaxSquadSize);
    r = ParseLevelData(withSquad("250"), "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->maxSquadSize, 250);
    const std::pair<const char*, const char*> bad[] = {
        {"0", "tuning.maxSquadSize: value 0 is outside [1, 10000]"},
        {"2.5", "tuning.maxSquadSize: expected an integer, found 2.5"},
        {"\"many\"", "tuning.maxSquadSize: expected an integer, found \"many\""},
    };
    for (const auto& [value, expected] : bad) {
        r = ParseLevelData(withSquad(value), "levels.json");
        EXPECT_FALSE(r.data) << value;
        EXPECT_NE(r.error.find(expected), std::string::npos) << "got: " << r.error << "\nwanted: " << expected;
    }
}
