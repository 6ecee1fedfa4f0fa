// The sentence that closes an autoplay run on the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AutoplayBot.h"

namespace {

using tumbleguard::LevelOutcome;

// Wraps each result string in an otherwise default LevelOutcome, so the sentence under test varies
// only with the results and their number.
std::vector<LevelOutcome> Results(std::vector<std::string> results) {
    std::vector<LevelOutcome> outcomes;
    for (std::string& r : results) {
        LevelOutcome o;
        o.result = std::move(r);
        outcomes.push_back(o);
    }
    return outcomes;
}

TEST(AutoplayReport, SaysHowManyLevelsWerePlayedAndCompleted) {
    struct Case {
        std::vector<std::string> results;
        std::string sentence;
    };
    // Every entry counts as played but only "complete" counts as completed: complete, timeout,
    // finish and gameover give 4 played and 1 completed. A single level takes the singular, and an
    // empty list has a sentence of its own.
    const std::vector<Case> cases = {
        {{"complete", "complete", "complete"}, "The bot played 3 levels and completed 3."},
        {{"complete"}, "The bot played 1 level and completed 1."},
        {{"gameover"}, "The bot played 1 level and completed 0."},
        {{"complete", "timeout", "finish", "gameover"}, "The bot played 4 levels and completed 1."},
        {{}, "The bot played no level to its end."},
    };
    for (const Case& c : cases) EXPECT_EQ(tumbleguard::DescribeOutcomes(Results(c.results)), c.sentence);
}

}  // namespace
