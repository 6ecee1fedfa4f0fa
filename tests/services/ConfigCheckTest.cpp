// The configuration check: what it shows for a good document, the one line it gives for a bad
// one, and that it leaves the game's configuration state alone.
#include <gtest/gtest.h>

#include <fstream>

#include "services/backend/ConfigCheck.h"
#include "services/backend/GameDataStore.h"
#include "services/backend/Orv_GlobalRef.h"
#include "support/ScopedTempDir.h"

namespace Nembra::OrvDigital {
namespace {

// Fixture that writes a document to a temporary file and runs the check on it, keeping both output
// texts for the test. The game's configuration is static, so it is cleared before and after each
// test.
class ConfigCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Orv_GlobalRef::ResetStatics();
        GameDataStore::Reset();
    }
    void TearDown() override { SetUp(); }

    std::filesystem::path Write(const std::string& text) {
        const std::filesystem::path file = dir.Path() / "cfg.json";
        // Binary mode keeps the bytes exactly as given, which the size limit test relies on. The
        // temporary stream closes at the end of the statement, so the file is complete before the
        // check opens it.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Runs the check; the text it gives on its failing side.
    int Check(const std::string& text) {
        // Both texts are cleared first, so a case is judged by its own output and not by that of
        // the case before it.
        out.clear();
        err.clear();
        return RunConfigCheck(Write(text), &out, &err);
    }

    engine::test::ScopedTempDir dir{"configcheck"};
    std::string out;
    std::string err;
};

TEST_F(ConfigCheckTest, GoodDocumentShowsItsTextAndDecisions) {
    // The document mixes ordinary and odd values: provider flag 7 falls back to the default, and
    // the second regular tag has no text. That tag appears as empty in the document line but as
    // "(null)" in the tag list.
    ASSERT_EQ(
        Check(R"({"game": [{"id": 5, "name": "Tumbleguard", "ads_between_levels": "2-5", "flag_admob": 7}],
                        "tags_regular": [{"tag": "https://ads/r1?cb={CB}"}, {}],
                        "tags_reward": [{"tag": "https://ads/w1"}]})"),
        0)
        << err;
    EXPECT_TRUE(err.empty());
    EXPECT_NE(out.find("document: Game: id: 5, name: Tumbleguard,"), std::string::npos) << out;
    EXPECT_NE(out.find("|| TagsRegular:  | tag: https://ads/r1?cb={CB} | tag:  | "), std::string::npos)
        << out;
    EXPECT_NE(out.find("provider: IMA (logged as \"ad provider: IMA(default)\")\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("tags_regular: 2\n  https://ads/r1?cb={CB}\n  (null)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("tags_reward: 1\n  https://ads/w1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("interval: range 2..5\n"), std::string::npos) << out;
}

TEST_F(ConfigCheckTest, IntervalsAndProvidersAsTheGameWouldDecide) {
    struct Case {
        const char* game;
        const char* shown;
    };
    // The interval may be a number or a text, and so may the provider flag. A reversed range such
    // as "5-2" is shown as written, together with the ordered bounds used for the draw.
    const Case cases[] = {
        {R"({"ads_between_levels": 3, "flag_admob": 1})", "interval: fixed 3\n"},
        {R"({"ads_between_levels": 3, "flag_admob": 1})",
         "provider: ADMOB (logged as \"ad provider: ADMOB\")"},
        {R"({"flag_admob": "2"})", "provider: RANDOM (logged as \"ad provider: RANDOM\")"},
        {R"({"ads_between_levels": "5-2"})", "interval: range 5..2 (drawn as 2..5)\n"},
        {R"({})", "interval: none"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Check(std::string(R"({"game": [)") + c.game + "]}"), 0) << err;
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.game << "\n" << out;
    }
}

TEST_F(ConfigCheckTest, BadDocumentsGiveOneLineNamingFileAndPlace) {
    struct Case {
        const char* text;
        const char* line;  // after the file name
    };
    const Case cases[] = {
        {R"({"game": [})", ":1:11: syntax error"},
        {R"({"game": []})", ": /game: empty list, a document needs one game"},
        {R"({"game": {}})", ": /game: empty list, a document needs one game"},
        {R"({"tags_regular": []})", ": /game: missing, a document needs one game"},
        {R"({"game": 3})", ": /game: a number, a document needs a list with one game"},
        {R"("just text")", ": /: a document is an object, found string"},
        {R"([{"game": [{}]}])", ": /: a document is an object, found array"},
        {R"({"game": [{"ads_between_levels": "x-3"}]})",
         ": /game/0/ads_between_levels: \"x-3\" is not a number or a range"},
        {R"({"game": {"a/b": {"ads_between_levels": "-3"}}})",
         ": /game/a~1b/ads_between_levels: \"-3\" is not a number or a range"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.text), 1) << c.text;
        const std::string expected = (dir.Path() / "cfg.json").string() + c.line;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. More detail may follow the expected text.
        EXPECT_EQ(err.rfind(expected, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        // A refused document must not leave partial results on the good side.
        EXPECT_TRUE(out.empty()) << c.text;
    }
}

TEST_F(ConfigCheckTest, MissingAndOversizedFilesAreRefused) {
    EXPECT_EQ(RunConfigCheck(dir.Path() / "absent.json", &out, &err), 1);
    EXPECT_EQ(err.rfind((dir.Path() / "absent.json").string() + ": ", 0), 0u) << err;
    // One byte over the limit is enough to be refused. Blanks alone are not a valid document
    // either, so the message is checked to show that size was the reason.
    EXPECT_EQ(Check(std::string(kMaxConfigFileBytes + 1, ' ')), 1);
    EXPECT_NE(err.find("larger than 1048576 bytes"), std::string::npos) << err;
}

TEST_F(ConfigCheckTest, LeavesTheGamesConfigurationAlone) {
    int managerRequests = 0;
    const engine::EventConnection connection =
        Orv_GlobalRef::admobManagerNeeded.Connect([&] { ++managerRequests; });
    // In the game this document would set an interval of 4, ask for the ads manager and provide a
    // tag. Each of these effects is looked for below.
    ASSERT_EQ(
        Check(R"({"game": [{"ads_between_levels": "4", "flag_admob": 1}], "tags_regular": [{"tag": "t"}]})"),
        0);
    Orv_GlobalRef::admobManagerNeeded.Disconnect(connection);
    EXPECT_EQ(managerRequests, 0);
    // 0 and -1 are the values after a reset, so neither the interval nor its countdown was
    // touched.
    EXPECT_EQ(Orv_GlobalRef::AD_INTERVAL, 0);
    EXPECT_EQ(Orv_GlobalRef::current_interval_index, -1);
    EXPECT_FALSE(Orv_GlobalRef::TAGS_REGULAR);
    EXPECT_FALSE(GameDataStore::current);
}

}  // namespace
}  // namespace Nembra::OrvDigital
