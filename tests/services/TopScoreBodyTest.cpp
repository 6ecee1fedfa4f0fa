// Reading the top-score answer: what counts as an empty board, a list, or no list at all.
#include <gtest/gtest.h>

#include "platform/json/Json.h"
#include "services/backend/TopScoreBody.h"

namespace Nembra::OrvDigital {
namespace {

using Kind = TopScoreRead::Kind;

// Gives TopScoreBody::Read different answer bodies and checks the kind, the scores and the log
// lines that come back. ManyScores builds long lists whose scores fall from n to 1, which lets the
// table test both sides of the limit: 1000 entries are a List, while 1001 are a Failure with no
// scores kept.
std::string ManyScores(int n) {
    engine::Json list = engine::Json::array();
    for (int i = 0; i < n; ++i) list.push_back({{"player", "p" + std::to_string(i)}, {"score", n - i}});
    return list.dump();
}

struct BodyCase {
    std::string body;
    Kind kind;
    // Expected number of scores, which is 0 for both Empty and Failure.
    size_t count;
    std::vector<std::string> lines;  // LogLines(); for a Failure only the start of its one line
};

// Only an array can be a board, and whitespace inside or around an empty one does not matter.
// Brackets within a player's name, such as "a[]b" or "[]", must not make a filled list look empty.
// A List logs its count and its first score only, so 1000 entries still give two lines.
TEST(TopScoreBody, BodiesTable) {
    // Syntax errors show line and column: the cut-off body that opens a player entry is 12
    // characters long, so its error is at 1:13, just past the end.
    const BodyCase cases[] = {
        {"[]", Kind::Empty, 0, {"leaderboard is empty"}},
        {" [ ]\n", Kind::Empty, 0, {"leaderboard is empty"}},
        {R"([{"player":"a[]b","score":5},{"player":"Bo","score":3}])",
         Kind::List,
         2,
         {"score count: 2", "score 0: player: a[]b, score: 5"}},
        {R"([{"player":"[]","score":"9"}])",
         Kind::List,
         1,
         {"score count: 1", "score 0: player: [], score: 9"}},
        {R"([7, null])", Kind::List, 2, {"score count: 2", "score 0: player: , score: 0"}},
        {ManyScores(1000), Kind::List, 1000, {"score count: 1000", "score 0: player: p0, score: 1000"}},
        {"{}", Kind::Failure, 0, {"trial error: top-score list: expected an array, found object"}},
        {R"({"scores": []})",
         Kind::Failure,
         0,
         {"trial error: top-score list: expected an array, found object"}},
        {"20", Kind::Failure, 0, {"trial error: top-score list: expected an array, found number"}},
        {"", Kind::Failure, 0, {"trial error: top-score list:1:1: "}},
        {"[{\"player\": ", Kind::Failure, 0, {"trial error: top-score list:1:13: "}},
        {"<html>[]</html>", Kind::Failure, 0, {"trial error: top-score list:1:1: "}},
        {ManyScores(1001),
         Kind::Failure,
         0,
         {"trial error: top-score list has 1001 entries, more than 1000"}},
    };
    for (const BodyCase& c : cases) {
        // Failure messages show only the first 60 characters, since the generated bodies run to
        // many thousands.
        const std::string shown = c.body.substr(0, 60);
        const TopScoreRead read = TopScoreBody::Read(c.body);
        EXPECT_EQ(read.kind, c.kind) << shown;
        EXPECT_EQ(read.scores.size(), c.count) << shown;
        const std::vector<std::string> lines = read.LogLines();
        // This must stop the test on a mismatch, because the loop below uses the same index for
        // both vectors.
        ASSERT_EQ(lines.size(), c.lines.size()) << shown;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The end of a failure line can hold the parser's own wording, so only its beginning
            // is compared.
            if (c.kind == Kind::Failure)
                EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
            else
                EXPECT_EQ(lines[i], c.lines[i]) << shown;
        }
    }
}

// C with 1 point stays ahead of A with 9, so the list is sorted neither by score nor by name.
TEST(TopScoreBody, ListKeepsTheAnswerOrder) {
    const TopScoreRead read = TopScoreBody::Read(R"([{"player":"C","score":1},{"player":"A","score":9}])");
    ASSERT_EQ(read.scores.size(), 2u);
    EXPECT_EQ(read.scores[0].player, "C");
    EXPECT_EQ(read.scores[1].player, "A");
    EXPECT_EQ(read.scores[1].score, 9);
}

}  // namespace
}  // namespace Nembra::OrvDigital
