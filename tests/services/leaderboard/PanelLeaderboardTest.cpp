// The leaderboard panel's rows: one per entry in list order, rebuilt by each announced list,
// kept by a failed one, not touched while the panel is closed; and the names as rows cut them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Template.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/backend/API_Manager.h"
#include "services/backend/ServiceSettings.h"
#include "services/leaderboard/LeaderboardEntry.h"
#include "services/leaderboard/PanelLeaderboard.h"

namespace {

using Nembra::OrvDigital::API_Manager;
using Nembra::OrvDigital::LeaderboardEntry;
using Nembra::OrvDigital::PanelLeaderboard;
using Nembra::OrvDigital::Score;
using Nembra::OrvDigital::ServiceSettings;

// Feeds hand-made score lists to a live PanelLeaderboard through the static
// OnLeaderboardListUpdated event and reads the resulting row objects back as text. The fixture
// registers a "Row" template, points the panel at it by name and gives it an empty container, so
// an announced list travels from event to panel to template to container. API_Manager's statics
// and ServiceSettings::current outlive a test, so they are reset or put back around each fixture
// test. The two LeaderboardEntryText tests need no scene: they call the static text functions
// directly.
Score MakeScore(const std::string& player, int score) {
    Score s;
    s.player = player;
    s.score = score;
    return s;
}

class PanelLeaderboardTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        API_Manager::ResetStatics();
        // Copied before the next line clears the URL, so TearDown can put the real settings back
        // for later tests.
        saved_ = ServiceSettings::current;
        ServiceSettings::current.backendUrl.clear();  // the panel's own request fails quietly
        engine::TemplateRegistry::Register("Row", [] {
            auto* row = engine::GameObject::Create("Row");
            row->AddComponent<engine::RectTransform>();
            auto* entry = row->AddComponent<LeaderboardEntry>();
            // Both text fields must be set here: Rows() dereferences them on each row without a
            // check.
            entry->pname = engine::GameObject::Create("Name", row->transform())->AddComponent<engine::Text>();
            entry->pscore =
                engine::GameObject::Create("Score", row->transform())->AddComponent<engine::Text>();
            return row;
        });
        auto* go = engine::GameObject::Create("Panel");
        container = engine::GameObject::Create("Rows", go->transform())->transform();
        panel = go->AddComponent<PanelLeaderboard>();
        panel->leaderboard_entry = "Row";
        panel->leaderboard_container = container;
        panel->rowSpacing = 90.f;
        // Runs one frame with the fields above already set, before a test announces anything.
        Frames(1);
    }
    void TearDown() override {
        EngineTest::TearDown();
        API_Manager::ResetStatics();
        ServiceSettings::current = saved_;
    }

    // The list stays owned by the caller. A null pointer stands for a request that failed, which
    // differs from an empty list.
    static void Announce(const std::vector<Score>* list) {
        API_Manager::OnLeaderboardListUpdated.Invoke(list);
    }

    // "name=score" per row, in order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < container->childCount(); ++i) {
            const auto* e = container->GetChild(i)->gameObject()->GetComponent<LeaderboardEntry>();
            rows.push_back(e->pname->text + "=" + e->pscore->text);
        }
        return rows;
    }

    engine::Transform* container = nullptr;
    PanelLeaderboard* panel = nullptr;

  private:
    ServiceSettings saved_;
};

TEST_F(PanelLeaderboardTest, EachListReplacesTheRowsAndAFailedOneKeepsThem) {
    const std::vector<Score> first = {MakeScore("Ada", 12), MakeScore("Linus", 9), MakeScore("Bo", 3)};
    Announce(&first);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Ada=12", "Linus=9", "Bo=3"}));
    // Row index 1 with a spacing of 90 gives y = -90. The pointer is read before the next list
    // arrives, since that list replaces the row it belongs to.
    const auto* second = container->GetChild(1)->gameObject()->GetComponent<engine::RectTransform>();
    EXPECT_FLOAT_EQ(second->anchoredPosition.y, -90.f) << "rows stack downwards";

    const std::vector<Score> next = {MakeScore("Cy", 40)};
    Announce(&next);
    Frames(1);  // the old rows' destruction lands
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Cy=40"}));

    // The extra frame after the failed list matters: a row wrongly marked for destruction would
    // still be there right after the call.
    Announce(nullptr);
    Frames(1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Cy=40"}));
}

TEST_F(PanelLeaderboardTest, AClosedPanelIgnoresListsAndOpeningAsksForOne) {
    const std::vector<Score> shown = {MakeScore("Ada", 12)};
    Announce(&shown);
    panel->gameObject()->SetActive(false);
    const std::vector<Score> later = {MakeScore("Linus", 99), MakeScore("Bo", 1)};
    Announce(&later);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Ada=12"}));

    std::vector<std::string> lines;
    // The sink is in place just while the panel opens, so the line found below comes from the
    // opening itself. It captures lines by reference and has to be removed before that vector goes
    // away.
    const int sink = engine::Log::AddSink([&](const engine::LogLine& l) { lines.push_back(l.text); });
    panel->gameObject()->SetActive(true);
    engine::Log::RemoveSink(sink);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "loading top score list for gameid: 5"), lines.end());
    Announce(&later);
    // No frame runs after the announcement, so the swap from Ada's row must already show when
    // Invoke returns.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Linus=99", "Bo=1"}));
}

TEST_F(PanelLeaderboardTest, RowsStopAtTheLimitAndAMissingTemplateIsLoggedNotThrown) {
    // Set after the panel has run a frame, so the limit has to be read when a list arrives.
    panel->maxRows = 2;
    const std::vector<Score> many = {MakeScore("a", 3), MakeScore("b", 2), MakeScore("c", 1)};
    Announce(&many);
    EXPECT_EQ(Rows().size(), 2u);

    std::vector<std::string> errors;
    const int sink = engine::Log::AddSink([&](const engine::LogLine& l) {
        if (l.level == engine::LogLevel::Error) errors.push_back(l.text);
    });
    panel->leaderboard_entry = "NoSuchRow";
    Announce(&many);
    engine::Log::RemoveSink(sink);
    // One error for the whole list, although three entries were announced. ASSERT stops the test
    // here if the vector is empty, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("NoSuchRow"), std::string::npos);
}

// Appends whole copies of s, so a multi-byte character is never split; n of zero or less gives an
// empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(LeaderboardEntryText, NamesAreCutAtTwelveUnitsWithoutSplittingACharacter) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units
    struct Case {
        std::string name;
        std::string shown;
    };
    // The limit counts UTF-16 units, not bytes: thirteen two-byte letters are 26 bytes but 13
    // units, so twelve stay. Eleven letters plus the emoji make 13 units, and a cut at 12 would
    // fall inside the pair, so eleven stay. The last literal is in two pieces because a hex escape
    // swallows every hex digit after it, and c and d are hex digits.
    const std::vector<Case> cases = {
        {"", ""},
        {"abcdefghijkl", "abcdefghijkl"},              // 12: whole
        {"abcdefghijklm", "abcdefghijkl..."},          // 13: cut
        {"abcdefghij" + emoji, "abcdefghij" + emoji},  // 12 units with the pair: whole
        {"abcdefghijk" + emoji, "abcdefghijk..."},     // the pair would be split: it goes whole
        {"abcdefghijk" + emoji + "z", "abcdefghijk..."},
        {Repeat("\xC3\xA9", 13), Repeat("\xC3\xA9", 12) + "..."},  // one unit each
        {"ab\xFF\xC3"
         "cd",
         "abcd"},  // malformed bytes from the server are not shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LeaderboardEntry::ShownName(c.name), c.shown);
    }
}

TEST(LeaderboardEntryText, ScoresPrintInTheirShortestForm) {
    EXPECT_EQ(LeaderboardEntry::ScoreText(37.0), "37");
    EXPECT_EQ(LeaderboardEntry::ScoreText(0.0), "0");
    EXPECT_EQ(LeaderboardEntry::ScoreText(-4.0), "-4");
    // The largest 32-bit int must keep all ten digits; default stream formatting, with six
    // significant digits, would give 2.14748e+09.
    EXPECT_EQ(LeaderboardEntry::ScoreText(2147483647.0), "2147483647");
    EXPECT_EQ(LeaderboardEntry::ScoreText(2.5), "2.5");
}

}  // namespace
