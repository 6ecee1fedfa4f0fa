// Palettes in levels.json: read back as written, chosen per level (by name, in turn without
// one, in turn past the designed list), and every bad value refused with one line naming the
// file and the JSON path.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "scene/LevelData.h"

namespace {

using tumbleguard::ParseLevelData;
using tumbleguard::SceneryKind;

// Gives each key in RequiredTuningKeys() its own minimum, so the text follows that list when a key
// is added. The result is a bare member without the file's outer braces, which File() puts round
// it.
std::string Tuning() {
    std::string t = R"("tuning": {)";
    bool first = true;
    for (const auto& k : tumbleguard::RequiredTuningKeys()) {
        t += (first ? "" : ",") + std::string("\"") + k.name + "\": " + std::to_string(k.min);
        first = false;
    }
    return t + "}";
}

// Both arguments are raw JSON text, spliced in unchecked, so a case can pass a wrong type such as
// "{}" for the palettes. An empty `palettes` leaves the field out altogether, which is a different
// input from "[]", a list that is present but empty. The one chunk, "runway", is the name that
// Levels() refers to.
std::string File(const std::string& palettes, const std::string& levels) {
    return "{" + Tuning() + R"(, "chunks": [{"name": "runway", "length": 30}],
        "finish": {"length": 40, "stairs": 40, "stairDepth": 2, "stairRise": 1.7}, "levels": )" +
           levels + (palettes.empty() ? "" : ", \"palettes\": " + palettes) + "}";
}

// `extra` lands right after the last colour, so it must bring its own leading comma. The ground
// value [0, 0, 1] must stay the only such text here: the colour test finds it by search and
// replaces it.
std::string Palette(const std::string& name, const std::string& scenery, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "scenery": ")" + scenery +
           R"(", "sky": [0.1, 0.2, 0.3], "horizon": [0.4, 0.5, 0.6], "ground": [0, 0, 1],
        "bank": [1, 1, 1], "foliage": [0.2, 0.7, 0.3], "stone": [0.5, 0.5, 0.5], "accent": [0.9, 0.8, 0.7])" +
           extra + "}";
}

// One level per entry; an empty string writes that level with no "palette" field, so it takes its
// palette in turn.
std::string Levels(const std::vector<std::string>& palettes) {
    std::string s = "[";
    for (size_t i = 0; i < palettes.size(); ++i) {
        s += (i ? ", " : "") + std::string(R"({"name": "l", "chunks": ["runway"])");
        if (!palettes[i].empty()) s += R"(, "palette": ")" + palettes[i] + "\"";
        s += "}";
    }
    return s + "]";
}

TEST(LevelPalette, ReadsBackAndLevelsPickTheirsByNameOrInTurn) {
    const std::string palettes = "[" + Palette("grass", "meadow") + ", " + Palette("sea", "water") + ", " +
                                 Palette("sand", "desert") + "]";
    auto r = ParseLevelData(File(palettes, Levels({"sand", "", "", "grass"})), "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    const auto& d = *r.data;
    ASSERT_EQ(d.palettes.size(), 3u);
    EXPECT_EQ(d.palettes[1].name, "sea");
    EXPECT_EQ(d.palettes[1].scenery, SceneryKind::Water);
    // Compared exactly, so each channel must be read to the same float as the literal.
    EXPECT_EQ(d.palettes[0].horizon, glm::vec3(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(d.palettes[0].ground, glm::vec3(0.f, 0.f, 1.f));

    // Saved level -> palette: named, in turn by index, past the list in turn, a bad save first.
    const std::vector<std::pair<int, std::string>> cases = {{0, "sand"},  {1, "sea"},      {2, "sand"},
                                                            {3, "grass"}, {4, "sea"},      {5, "sand"},
                                                            {-7, "sand"}, {INT_MAX, "sea"}};
    // With three palettes the turn is the level index modulo 3: level 4 gives 1, "sea", and 5
    // gives 2, "sand". Wrapping round the four levels instead would make level 4 repeat level 0's
    // "sand". INT_MAX modulo 3 is 1, so "sea" again.
    for (const auto& [level, name] : cases) EXPECT_EQ(d.PaletteForLevel(level).name, name) << level;
}

// The default look counts as a single palette, so level 99, past both levels, gets it as well.
TEST(LevelPalette, AFileWithoutPalettesGetsTheDefaultLook) {
    auto r = ParseLevelData(File("", Levels({"", ""})), "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    ASSERT_EQ(r.data->palettes.size(), 1u);
    EXPECT_EQ(r.data->PaletteForLevel(1).scenery, tumbleguard::PaletteSpec{}.scenery);
    EXPECT_EQ(r.data->PaletteForLevel(99).ground, tumbleguard::PaletteSpec{}.ground);
}

TEST(LevelPalette, BadPalettesAreRefusedWithTheirPlace) {
    const std::string good = Palette("grass", "meadow");
    // The names p0, p1 and so on differ, so 17 palettes break only the count limit and not the
    // rule against duplicates.
    auto many = [&](int n) {
        std::string s = "[";
        for (int i = 0; i < n; ++i) s += (i ? ", " : "") + Palette("p" + std::to_string(i), "snow");
        return s + "]";
    };
    struct Case {
        std::string palettes;
        std::string levels;
        std::string expected;
    };
    // A level that names no palette, so a case using it can fail only through its palettes.
    const std::string one = Levels({""});
    const std::vector<Case> cases = {
        {"{}", one, "levels.json: $.palettes: expected an array, found object"},
        {"[]", one, "levels.json: palettes: expected 1 to 16 palettes, found 0"},
        {many(17), one, "levels.json: palettes: expected 1 to 16 palettes, found 17"},
        {"[3]", one, "palettes[0]: expected an object, found number"},
        {"[" + good + ", " + good + "]", one, "palettes[1].name: palette \"grass\" is defined twice"},
        {"[" + Palette(std::string(41, 'n'), "meadow") + "]", one,
         "palettes[0].name: a palette name may have"},
        {"[" + Palette("lava", "volcano") + "]", one,
         "palettes[0].scenery: unknown scenery \"volcano\" (known: water, meadow, desert, snow)"},
        {R"([{"name": "bare", "scenery": "water"}])", one, "palettes[0]: missing field \"sky\""},
        {"[" + Palette("x", "water", R"(, "skyy": [1, 1, 1])") + "]", one,
         "palettes[0].skyy: unknown palette value (misspelt?)"},
        {"[" + good + "]", Levels({"sea"}), "levels[0].palette: unknown palette \"sea\""},
        {"[" + good + "]", R"([{"name": "l", "chunks": ["runway"], "palette": 2}])",
         "levels[0].palette: expected a non-empty string"},
    };
    for (const Case& c : cases) {
        auto r = ParseLevelData(File(c.palettes, c.levels), "levels.json");
        EXPECT_FALSE(r.data) << c.expected;
        // Matched as a substring, so a case may give just the JSON path and the start of the
        // message.
        EXPECT_NE(r.error.find(c.expected), std::string::npos)
            << "got: " << r.error << "\nwanted: " << c.expected;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

// Wrong count, out of range and wrong type must all end in the same message, naming the ground
// field.
TEST(LevelPalette, ColoursMustBeThreeChannelsFromZeroToOne) {
    const std::vector<std::string> bad = {"[1, 1]",       "[1, 1, 1, 1]",    "[0.5, 1.5, 0]",
                                          "[-0.1, 0, 0]", "[\"red\", 0, 0]", "\"#ff0000\""};
    for (const std::string& value : bad) {
        std::string palette = Palette("p", "desert");
        // 9 is the length of "[0, 0, 1]". If Palette() stopped writing exactly that text, find
        // would return npos and replace would throw.
        palette.replace(palette.find("[0, 0, 1]"), 9, value);
        auto r = ParseLevelData(File("[" + palette + "]", Levels({""})), "levels.json");
        EXPECT_FALSE(r.data) << value;
        EXPECT_NE(
            r.error.find("levels.json: palettes[0].ground: expected a colour [r, g, b] of numbers 0 to 1"),
            std::string::npos)
            << value << " -> " << r.error;
    }
}

}  // namespace
