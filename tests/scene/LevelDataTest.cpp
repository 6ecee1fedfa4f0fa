// levels.json loading: a good file reads back as written; every kind of bad file is refused
// with one line that names the file and the JSON path of the fault.
#include <gtest/gtest.h>

#include <functional>

#include "scene/LevelData.h"

using tumbleguard::ParseLevelData;

namespace {

// Writes the tuning section with each required key at its minimum, taken from the loader's own
// list, so a newly required key is included without a change here. Several tests edit this text by
// searching for the exact spelling of "tuning": { and of a key followed by a colon and one space,
// so the spacing must stay as it is.
std::string Tuning() {
    std::string t = R"("tuning": {)";
    bool first = true;
    for (const auto& k : tumbleguard::RequiredTuningKeys()) {
        t += (first ? "" : ",") + std::string("\"") + k.name + "\": " + std::to_string(k.min);
        first = false;
    }
    return t + "}";
}

// Joins the sections into one file. The arguments are raw JSON text, so a test can spoil one
// section while the others stay good. The default 40 stairs suit the default squad maximum; a test
// that lowers the maximum needs a shorter flight.
std::string File(
    const std::string& chunks, const std::string& levels,
    const std::string& finish = R"({"length": 40, "stairs": 40, "stairDepth": 2, "stairRise": 1.7})") {
    return "{" + Tuning() + R"(, "chunks": )" + chunks + R"(, "finish": )" + finish + R"(, "levels": )" +
           levels + "}";
}

// Covers a chunk without items, a gate with fixed bonuses, a random gate and a coin. Tests rely on
// the names and lengths here, and "runway" has no items, so it adds only length to a level.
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
    auto r = ParseLevelData(File(kChunks, R"([{"name": "one", "chunks": ["runway", "gates", "runway"]}])"),
                            "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    const auto& d = *r.data;
    ASSERT_EQ(d.chunks.size(), 2u);
    // A chunk counts each time the level names it: 30 + 50 + 30 = 110.
    EXPECT_FLOAT_EQ(d.LevelLength(d.levels[0]), 110.f);
    const auto* gates = d.FindChunk("gates");
    ASSERT_TRUE(gates);
    // Gates are kept apart from the other items, so the three items of this chunk become two gates
    // and one prop.
    ASSERT_EQ(gates->gates.size(), 2u);
    // Type 0 is an added bonus and type 1 a multiplier: "+20" reads as 0 and 20, "x3" as 1 and 3.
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
    // This level names "runway", which the cases with chunks of their own don't define. They still
    // expect the chunk's fault in the error, so the chunks must be checked before the level's
    // names are looked up.
    const std::string level = R"([{"name": "one", "chunks": ["runway"]}])";
    struct Case {
        std::string text;
        std::string expected;
    };
    // Each expected text is only a part of the error. Text that isn't JSON is placed by line, as
    // in "levels.json:1:", and a root of the wrong type is placed at "$"; the others are placed by
    // their JSON path.
    const std::vector<Case> cases = {
        {"{ not json", "levels.json:1:"},
        {"[]", "levels.json: $: expected an object"},
        {File(kChunks, R"([{"name": "one", "chunks": ["runwya"]}])"),
         "levels[0].chunks[0]: unknown chunk \"runwya\""},
        {File(kChunks, R"([{"name": "one", "chunks": []}])"), "levels[0].chunks: a level of zero length"},
        {File(kChunks, "[]"), "levels: at least one level"},
        {File(R"([{"name": "a"}])", level), "chunks[0]: missing field \"length\""},
        {File(R"([{"name": "a", "length": "long"}])", level),
         "chunks[0].length: expected a number, found string"},
        {File(R"([{"name": "a", "length": -4}])", level), "chunks[0].length: value -4 is outside"},
        {File(R"([{"name": "a", "length": 5}, {"name": "a", "length": 5}])", level),
         "chunks[1].name: chunk \"a\" is defined twice"},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 9, "random": true}]}])", level),
         "chunks[0].items[0].z: value 9 is outside [0, 5]"},
        {File(
             R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 2, "left": "20", "right": "x2"}]}])",
             level),
         "chunks[0].items[0].left: a bonus starts with '+' or 'x'"},
        {File(
             R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 2, "left": "+5", "right": "x0"}]}])",
             level),
         "chunks[0].items[0].right: a multiplier must be 1 to 10"},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "gate", "z": 2, "left": "+5"}]}])", level),
         "chunks[0].items[0]: missing field \"right\""},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "dragon", "z": 2}]}])", level),
         "chunks[0].items[0].type: unknown item type \"dragon\""},
        {File(R"([{"name": "a", "length": 5, "items": [{"type": "coin", "z": 2, "spin": "fast"}]}])", level),
         "chunks[0].items[0].spin: expected a finite number"},
        {File(kChunks, level, R"({"length": 40, "stairs": 0, "stairDepth": 2, "stairRise": 1.7})"),
         "finish.stairs: value 0 is outside"},
        {File(kChunks, level, R"({"length": 40, "stairs": 2.5, "stairDepth": 2, "stairRise": 1.7})"),
         "finish.stairs: expected an integer"},
    };
    for (const Case& c : cases) {
        auto r = ParseLevelData(c.text, "levels.json");
        EXPECT_FALSE(r.data) << c.expected;
        EXPECT_NE(r.error.find(c.expected), std::string::npos)
            << "got: " << r.error << "\nwanted: " << c.expected;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

TEST(LevelData, TuningMustBeCompleteAndSpeltRight) {
    std::string good = File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])");
    std::string missing = good;
    // The 11 characters replaced are the nine letters of the key and its two quotes. The
    // misspelling leaves one key missing and another unknown, and the error has to report the
    // missing one.
    missing.replace(missing.find("\"moveSpeed\""), 11, "\"moveSped\"");
    auto r = ParseLevelData(missing, "levels.json");
    EXPECT_NE(r.error.find("tuning: missing field \"moveSpeed\""), std::string::npos) << r.error;

    std::string extra = good;
    // The opening of the tuning section is 11 characters long, so this inserts just after its
    // brace. The inserted text ends in a comma because the required keys follow it.
    extra.replace(extra.find("\"tuning\": {") + 11, 0, "\"gravityy\": 3, ");
    r = ParseLevelData(extra, "levels.json");
    EXPECT_NE(r.error.find("tuning.gravityy: unknown tuning value"), std::string::npos) << r.error;
}

TEST(LevelData, ShippedLevelsLoad) {
    auto r = tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    // A lower bound, so levels can be added without changing the test.
    EXPECT_GE(r.data->levels.size(), 5u);
}

// Values fine on their own but wrong together, or not whole where whole numbers are counted.
TEST(LevelData, TuningCrossChecks) {
    const std::string good = File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])");
    // Returns the good file with one tuning value replaced. The value starts after the key, its
    // two quotes, the colon and the space, so 13 characters on for "coinValue", and ends at the
    // next comma or brace, which also covers the last key. The key must be one that Tuning()
    // writes, or the search finds nothing to replace.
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
    // The first value fails the range of its own key. In the second, fogEnd keeps its minimum
    // while fogStart rises to 300, so the error names fogEnd although fogStart was the one
    // changed.
    const std::vector<Case> cases = {
        {"fogEnd", "0.5", "tuning.fogEnd: value 0.5 is outside"},
        {"fogStart", "300", "tuning.fogEnd: must be greater than fogStart"},
        {"coinValue", "2.5", "tuning.coinValue: expected a whole number"},
    };
    for (const Case& c : cases) {
        auto r = ParseLevelData(with(c.key, c.value), "levels.json");
        EXPECT_FALSE(r.data) << c.expected;
        EXPECT_NE(r.error.find(c.expected), std::string::npos)
            << "got: " << r.error << "\nwanted: " << c.expected;
    }
    // The same edit with a whole number is accepted, which shows that the fraction caused the
    // refusal above and not the way the text was edited.
    EXPECT_TRUE(ParseLevelData(with("coinValue", "3"), "levels.json").data);
}

// Later levels never offer fewer gates than earlier ones.
TEST(LevelData, ShippedLevelsRiseInDifficulty) {
    auto r = tumbleguard::LoadLevelData(std::filesystem::path(TG_ASSETS_DIR) / "levels.json");
    ASSERT_TRUE(r.data) << r.error;
    size_t previous = 0;
    for (const auto& level : r.data->levels) {
        size_t gates = 0;
        // A chunk's gates count once for each time the level repeats it, as the player meets them
        // again.
        for (const auto& name : level.chunks) gates += r.data->FindChunk(name)->gates.size();
        EXPECT_GE(gates, previous) << level.name;
        // The first level is compared with 0 and would pass without a gate, so each level must
        // also have at least one.
        EXPECT_GE(gates, 1u) << level.name;
        previous = gates;
    }
}

// Every count a file may ask for is bounded: its limit is accepted, one more is refused with
// the usual one line naming the place.
TEST(LevelData, CountsAreAcceptedUpToTheirLimitAndRefusedPastIt) {
    using namespace tumbleguard;
    // 24 stairs are the most allowed for a squad of 300, which the designed runners case sets.
    // With the default 40 the file would be refused for its stairs and never reach the runner
    // limit.
    const std::string kShortFinish = R"({"length": 40, "stairs": 24, "stairDepth": 2, "stairRise": 1.7})";
    // Joins n copies with commas. For n = 0 it returns an empty string, which perLevel relies on
    // when nothing is left over.
    auto repeat = [](int n, const std::string& item) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? ", " : "") + item;
        return s;
    };
    // Puts all the items in one chunk that the level uses once, so the chunk's limit is the one
    // passed: 65 saws are still under the 100 a level may hold, and 257 coins under its 500.
    auto oneChunk = [&](int n, const std::string& item) {
        return File(R"([{"name": "c", "length": 30, "items": [)" + repeat(n, item) + "]}]",
                    R"([{"name": "one", "chunks": ["c"]}])");
    };
    // Inserts the optional key right after the section's opening brace. This works because
    // Tuning() doesn't write that key, so it appears only once.
    auto withSquad = [](std::string text, int maxSquadSize) {
        return text.replace(text.find("\"tuning\": {") + 11, 0,
                            "\"maxSquadSize\": " + std::to_string(maxSquadSize) + ", ");
    };
    auto stairs = [&](int n) {
        return File(
            kChunks, R"([{"name": "one", "chunks": ["runway"]}])",
            R"({"length": 40, "stairs": )" + std::to_string(n) + R"(, "stairDepth": 2, "stairRise": 1.7})");
    };
    // The squad starts with one runner, so the door "+n" leaves 1 + n and "x2" leaves 2. From n =
    // 1 up the add door is at least as good and sets the designed count: 299 gives exactly 300,
    // and 300 gives 301.
    auto addGate = [&](int n) {
        return File(R"([{"name": "g", "length": 30, "items": [{"type": "gate", "z": 5, "left": "+)" +
                        std::to_string(n) + R"(", "right": "x2"}]}])",
                    R"([{"name": "one", "chunks": ["g"]}])", kShortFinish);
    };
    // n pieces over one level: chunks "bulk" of `perChunk` items, each `piecesPerItem` pieces,
    // then "rest" chunks of one piece each.
    auto perLevel = [&](int n, int perChunk, const std::string& item, int piecesPerItem = 1,
                        const std::string& one = "") {
        // Splits n into full "bulk" chunks and single pieces. With 50 gates a chunk, 101 gates
        // make two "bulk" and one "rest", so the refusal names chunks[2]; with 500 enemies a
        // chunk, 501 make one of each and it names chunks[1].
        const int bulkPieces = perChunk * piecesPerItem;
        // An item that holds several pieces needs `one`, a version of it with a single piece;
        // otherwise a "rest" chunk would add 25 spikes where one is wanted.
        std::string chunks = R"([{"name": "bulk", "length": 30, "items": [)" + repeat(perChunk, item) +
                             R"(]}, {"name": "rest", "length": 30, "items": [)" + (one.empty() ? item : one) +
                             "]}]";
        std::string names = repeat(n / bulkPieces, R"("bulk")");
        const std::string rest = repeat(n % bulkPieces, R"("rest")");
        // At a limit that divides evenly the remainder is 0, so "rest" is defined but the level
        // doesn't name it. The comma is added only when names stand on both sides of it.
        if (!rest.empty()) names += (names.empty() ? "" : ", ") + rest;
        return File(chunks, R"([{"name": "one", "chunks": [)" + names + "]}]");
    };
    struct Case {
        const char* what;
        int limit;
        std::function<std::string(int)> file;
        std::string refusal;  // for limit + 1
    };
    const std::vector<Case> cases = {
        {"chunks per level", kMaxChunksPerLevel,
         [&](int n) {
             return File(kChunks, R"([{"name": "one", "chunks": [)" + repeat(n, R"("runway")") + "]}]");
         },
         "levels.json: levels[0].chunks: a level may have at most 100 chunks, found 101"},
        {"items per chunk", kMaxItemsPerChunk,
         [&](int n) { return oneChunk(n, R"({"type": "saw", "z": 3})"); },
         "levels.json: chunks[0].items[64]: a chunk may hold at most 64 items besides coins"},
        {"coins per chunk", kMaxCoinsPerChunk,
         [&](int n) { return oneChunk(n, R"({"type": "coin", "z": 3})"); },
         "levels.json: chunks[0].items[256]: a chunk may hold at most 256 coins"},
        {"gates per level", kMaxPiecesPerLevel.gates,
         [&](int n) {
             // The bonuses are as small as they can be, so a hundred gates lead to only 101
             // runners. Large ones would pass the squad's maximum before the gate limit was
             // tested.
             return perLevel(n, 50, R"({"type": "gate", "z": 5, "left": "+1", "right": "+1"})", 1);
         },
         "levels.json: levels[0].chunks[2]: chunk \"rest\" brings the level's gates to 101, more than the "
         "100 a level may hold"},
        {"saws per level", kMaxPiecesPerLevel.saws,
         [&](int n) { return perLevel(n, 50, R"({"type": "saw", "z": 5})", 1); },
         "levels.json: levels[0].chunks[2]: chunk \"rest\" brings the level's saws to 101, more than the "
         "100"},
        // Forty rows of 25 spikes a chunk; the rest are rows of one.
        {"spikes per level", kMaxPiecesPerLevel.spikes,
         [&](int n) {
             return perLevel(n, 40, R"({"type": "spikes", "z": 5, "count": 25})", 25,
                             R"({"type": "spikes", "z": 5, "count": 1})");
         },
         "levels.json: levels[0].chunks[2]: chunk \"rest\" brings the level's spikes to 2001, more than the "
         "2000"},
        {"enemies per level", kMaxPiecesPerLevel.enemies,
         [&](int n) {
             return perLevel(n, 1, R"({"type": "enemies", "z": 5, "amount": 500})", 500,
                             R"({"type": "enemies", "z": 5, "amount": 1})");
         },
         "levels.json: levels[0].chunks[1]: chunk \"rest\" brings the level's enemies to 501, more than the "
         "500"},
        {"coins per level", kMaxPiecesPerLevel.coins,
         [&](int n) { return perLevel(n, 250, R"({"type": "coin", "z": 5})", 1); },
         "levels.json: levels[0].chunks[2]: chunk \"rest\" brings the level's coins to 501, more than the "
         "500"},
        {"stairs for a full squad", PyramidWidth(kDefaultMaxSquadSize), stairs,
         "levels.json: finish.stairs: value 142 is more than 141, the lines of a full squad's pyramid (10000 "
         "runners)"},
        {"stairs for a smaller squad", PyramidWidth(300), [&](int n) { return withSquad(stairs(n), 300); },
         "levels.json: finish.stairs: value 25 is more than 24, the lines of a full squad's pyramid (300 "
         "runners)"},
        // The first level's add gate brings one runner to 1 + n.
        {"designed runners", 299, [&](int n) { return withSquad(addGate(n), 300); },
         "levels.json: levels[0]: level 0 (\"one\") can finish with 301 runners by its designed gates, more "
         "than the "
         "squad's maximum of 300 (tuning.maxSquadSize)"},
        {"maxSquadSize", kDefaultMaxSquadSize,
         [&](int n) { return withSquad(File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])"), n); },
         "levels.json: tuning.maxSquadSize: value 10001 is outside [1, 10000]"},
        {"file size", static_cast<int>(kMaxLevelFileBytes),
         [&](int n) {
             // Spaces after the closing brace don't change the JSON, so only the size of the file
             // varies. n must be at least the length of the text, or the unsigned subtraction
             // would wrap to a huge count.
             std::string text = File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])");
             return text + std::string(static_cast<size_t>(n) - text.size(), ' ');
         },
         "levels.json: $: the file is 1048577 bytes, more than the 1048576 a level file may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same builder makes both files, so when the limit is accepted, the refusal of the
        // next one comes from that single extra unit.
        auto atLimit = ParseLevelData(c.file(c.limit), "levels.json");
        EXPECT_TRUE(atLimit.data) << atLimit.error;
        auto past = ParseLevelData(c.file(c.limit + 1), "levels.json");
        EXPECT_FALSE(past.data);
        // rfind with position 0 matches only at the start, so the error must begin with the
        // expected text, file name included, and not merely contain it.
        EXPECT_EQ(past.error.rfind(c.refusal, 0), 0u) << "got: " << past.error << "\nwanted: " << c.refusal;
        EXPECT_EQ(past.error.find('\n'), std::string::npos) << past.error;
    }
}

// The squad's maximum is optional, a whole number, and its default is the squad's own.
TEST(LevelData, MaxSquadSizeDefaultsAndMustBeAWholeNumber) {
    // 20 stairs leave room for the maximum of 250 set below; the default 40 would be too many, as
    // even 300 runners allow only 24.
    const std::string good = File(kChunks, R"([{"name": "one", "chunks": ["runway"]}])",
                                  R"({"length": 40, "stairs": 20, "stairDepth": 2, "stairRise": 1.7})");
    // Takes the value as JSON text and not as a number, so that a fraction or a quoted string can
    // be written into the file.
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
    // One value below the range, one fraction and one of the wrong type. The last two errors must
    // also quote what was found.
    const std::pair<const char*, const char*> bad[] = {
        {"0", "tuning.maxSquadSize: value 0 is outside [1, 10000]"},
        {"2.5", "tuning.maxSquadSize: expected an integer, found 2.5"},
        {"\"many\"", "tuning.maxSquadSize: expected an integer, found \"many\""},
    };
    for (const auto& [value, expected] : bad) {
        r = ParseLevelData(withSquad(value), "levels.json");
        EXPECT_FALSE(r.data) << value;
        EXPECT_NE(r.error.find(expected), std::string::npos)
            << "got: " << r.error << "\nwanted: " << expected;
    }
}
