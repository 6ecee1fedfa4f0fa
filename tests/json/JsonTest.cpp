// ParseJson error positions and safety limits, and ReadTextFile failures.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/json/Json.h"
#include "support/ScopedTempDir.h"

namespace engine {
namespace {

// Covers the two steps of loading a JSON file: ReadTextFile returns the raw bytes or an error
// naming the path, and ParseJson turns text into a value or an error naming source, line and
// column. Both report failure through an empty result and a message instead of an exception. The
// limits on nesting and file size are tested on both sides of the boundary.
TEST(Json, ParsesAndKeepsKeyOrder) {
    const JsonParseResult result =
        ParseJson(R"({"zeta": 1, "alpha": [true, null, 2.5], "mid": "x"})", "a.json");
    ASSERT_TRUE(result.value) << result.error;
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(result.value->dump(), R"({"zeta":1,"alpha":[true,null,2.5],"mid":"x"})");
}

struct BadJsonCase {
    const char* text;
    const char* expectedPrefix;  // "source:line:column: "
    const char* reasonPart;
};

TEST(Json, FaultsNameSourceLineAndColumn) {
    // Lines and columns count from 1, and input that ends early is reported one past its last
    // character: "[1, 2" has five characters, so column 6. An overflowing number is reported at
    // its last character: 1e999 fills columns 7 to 11, so column 11.
    const BadJsonCase cases[] = {
        {"", "levels.json:1:1: ", "unexpected end of input"},
        {"   ", "levels.json:1:4: ", "unexpected end of input"},
        {"{\n  \"a\": 1,\n  \"b\": x\n}", "levels.json:3:8: ", "invalid literal"},
        {"{\"a\": 1,\n}", "levels.json:2:1: ", "object key"},
        {"{} extra", "levels.json:1:4: ", "expected end of input"},
        {"[1, 2", "levels.json:1:6: ", "unexpected end of input"},
        {"\"open string", "levels.json:1:13: ", "missing closing quote"},
        {"{\"n\": 1e999}", "levels.json:1:11: ", "number overflow"},
        {"[\"\xff\"]", "levels.json:1:3: ", "UTF-8"},
    };
    for (const BadJsonCase& c : cases) {
        const JsonParseResult result = ParseJson(c.text, "levels.json");
        EXPECT_FALSE(result.value) << c.text;
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(result.error.rfind(c.expectedPrefix, 0), 0u)
            << "input: " << c.text << "\nerror: " << result.error;
        EXPECT_NE(result.error.find(c.reasonPart), std::string::npos) << result.error;
        // The JSON library starts its own messages with this tag, which must be stripped from the
        // text shown.
        EXPECT_EQ(result.error.find("json.exception"), std::string::npos) << result.error;
    }
}

TEST(Json, RefusesHostileNestingWithoutCrashing) {
    // A parser that recurses once per bracket could exhaust the stack here, so the depth has to be
    // refused before it gets that far.
    const std::string deep(200000, '[');
    const JsonParseResult result = ParseJson(deep, "deep.json");
    EXPECT_FALSE(result.value);
    // Columns 1 to 512 use up the allowed depth, so the bracket at column 513 is the first one
    // refused.
    EXPECT_EQ(result.error.rfind("deep.json:1:513: nesting deeper than 512", 0), 0u) << result.error;

    const std::string allowed = std::string(512, '[') + std::string(512, ']');
    EXPECT_TRUE(ParseJson(allowed, "ok.json").value);
}

TEST(Json, BracketsInsideStringsDoNotCountAsNesting) {
    // The escaped quote in the middle must not end the string for the depth count, or the 1000
    // braces after it would count as nesting. Parsed, the string holds 1000 + 1 + 1000 = 2001
    // characters.
    const std::string text = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
    const JsonParseResult result = ParseJson(text, "s.json");
    ASSERT_TRUE(result.value) << result.error;
    EXPECT_EQ((*result.value)[0].get<std::string>().size(), 2001u);
}

TEST(Json, ReadTextFileReturnsExactBytes) {
    test::ScopedTempDir dir("json");
    const auto file = dir.Path() / "bytes.bin";
    // The explicit length of 10 is needed because the zero byte would otherwise end the string
    // after "a". The \r\n pair and the 0xff byte show that neither line endings nor encoding are
    // altered.
    const std::string bytes("a\0b\r\n\xff end", 10);
    { std::ofstream(file, std::ios::binary) << bytes; }
    std::string error = "untouched";
    const auto text = ReadTextFile(file, &error);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, bytes);
}

TEST(Json, ReadTextFileFailuresNameThePath) {
    test::ScopedTempDir dir("json");
    const auto missing = dir.Path() / "nope.json";
    std::string error;
    EXPECT_FALSE(ReadTextFile(missing, &error));
    EXPECT_NE(error.find(missing.string()), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    // On some systems a directory can be opened like a file and fails only on reading, so it needs
    // a message of its own.
    EXPECT_FALSE(ReadTextFile(dir.Path(), &error));
    EXPECT_NE(error.find("is a directory"), std::string::npos) << error;

    // The error pointer is optional; a failure without one must not write through null.
    EXPECT_FALSE(ReadTextFile(missing, nullptr));
}

TEST(Json, ReadTextFileRefusesFilesPastTheLimit) {
    test::ScopedTempDir dir("json");
    const auto file = dir.Path() / "big.json";
    { std::ofstream(file, std::ios::binary) << std::string(100, 'x'); }
    std::string error;
    EXPECT_TRUE(ReadTextFile(file, &error, 100));
    // The limit is inclusive: 100 bytes pass at 100 and fail at 99.
    EXPECT_FALSE(ReadTextFile(file, &error, 99));
    EXPECT_NE(error.find(file.string() + ": larger than 99 bytes"), std::string::npos) << error;
    // The default limit, on a sparse file that costs no disk.
    std::filesystem::resize_file(file, kMaxTextFileBytes + 1);
    EXPECT_FALSE(ReadTextFile(file, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
