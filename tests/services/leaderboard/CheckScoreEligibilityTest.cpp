// The score check: when a score opens the name entry and moves the stored best, the name
// field's filter and limit, the submit (what it uploads, and when it does nothing), the saved
// name, and answers that arrive after a later check.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LeaderboardFixture.h"
#include "core/ServiceRequests.h"
#include "platform/input/Input.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/EventSystem.h"
#include "services/backend/Score.h"

namespace {

using leaderboardtest::LeaderboardTest;
using Nembra::OrvDigital::API_Manager;
using Nembra::OrvDigital::CheckScoreEligibility;
using Nembra::OrvDigital::MyEvent;
using Nembra::OrvDigital::Score;

// Checks when a score opens the name entry, what may be typed there and what a submit sends. Most
// tests build a check with `MakeCheck` and call it directly with a list of scores; the last one
// goes through a real local backend. A qualifying check opens the panel and holds its score as the
// pending upload, and `UploadScore` then uses that score up, saves the name and closes the panel.
// The stored best and the saved name live in `PlayerPrefs`, so tests set or clear them before the
// check is built.
Score MakeScore(const std::string& player, int score) {
    Score s;
    s.player = player;
    s.score = score;
    return s;
}

TEST_F(LeaderboardTest, EligibilityOpensTheEntryOnlyAboveTheBestAndTheListsLowest) {
    struct Case {
        const char* what;
        std::optional<std::vector<int>> list;  // empty optional: the fetch failed
        std::optional<int> storedBest;         // empty: no key yet
        int score;
        bool opens;
        std::optional<int> bestAfter;
    };
    // A score has to beat the stored best and then the lowest entry of the list. With a best of 2
    // and the list 10, 6, 8, a score of 5 becomes the new best but stays below 6, so the entry
    // remains shut. Equality is not enough on either side. Zero and negative scores leave no key
    // behind, even where -1 is above the list's -5, and a failed fetch changes nothing: the best
    // stays 2 although 9 was scored.
    const std::vector<Case> cases = {
        {"empty list, first best", std::vector<int>{}, std::nullopt, 1, true, 1},
        {"empty list, above the best", std::vector<int>{}, 4, 5, true, 5},
        {"equal to the stored best", std::vector<int>{}, 3, 3, false, 3},
        {"below the stored best", std::vector<int>{1}, 7, 5, false, 7},
        {"new best below the list's lowest", std::vector<int>{10, 6, 8}, 2, 5, false, 5},
        {"new best equal to the list's lowest", std::vector<int>{10, 5}, std::nullopt, 5, false, 5},
        {"new best above the list's lowest", std::vector<int>{10, 5}, std::nullopt, 6, true, 6},
        {"score 0", std::vector<int>{}, std::nullopt, 0, false, std::nullopt},
        {"negative score", std::vector<int>{-5}, std::nullopt, -1, false, std::nullopt},
        {"failed fetch", std::nullopt, 2, 9, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the last case's best before this one's is written, so that "no key yet" really
        // means none.
        engine::PlayerPrefs::DeleteAll();
        if (c.storedBest) engine::PlayerPrefs::SetInt(CheckScoreEligibility::KEY_MAX_SCORE, *c.storedBest);
        CheckScoreEligibility* check = MakeCheck();
        std::vector<Score> list;
        if (c.list)
            for (int s : *c.list) list.push_back(MakeScore("p", s));
        // A null list stands for a failed fetch and is not the same as an empty one, which any
        // positive new best can enter.
        check->CheckEligibility(c.list ? &list : nullptr, c.score);
        EXPECT_EQ(EntryOpen(check), c.opens);
        EXPECT_EQ(field->isFocused(), c.opens) << "an open entry takes typing at once";
        EXPECT_EQ(check->pendingUpload().has_value(), c.opens);
        if (c.bestAfter)
            EXPECT_EQ(engine::PlayerPrefs::GetInt(CheckScoreEligibility::KEY_MAX_SCORE, -1), *c.bestAfter);
        else
            EXPECT_FALSE(engine::PlayerPrefs::HasKey(CheckScoreEligibility::KEY_MAX_SCORE));
        // Removed at once, because a check that finds an earlier one still alive removes itself,
        // and the next case would then test nothing.
        engine::DestroyImmediate(check->gameObject());
    }
}

TEST_F(LeaderboardTest, FilterKeepsLettersDigitsAtSignAndFullStopOfAnyScript) {
    struct Case {
        const char* what;
        char32_t c;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"latin letter", U'a', true},
        {"capital", U'Z', true},
        {"accented letter", U'\u00E9', true},
        {"cyrillic", U'\u0436', true},
        {"greek", U'\u03A9', true},
        {"han", U'\u4E2D', true},
        {"arabic", U'\u0628', true},
        {"ascii digit", U'7', true},
        {"arabic-indic digit", U'\u0663', true},
        {"at sign", U'@', true},
        {"full stop", U'.', true},
        {"space", U' ', false},
        {"underscore", U'_', false},
        {"hyphen", U'-', false},
        {"plus", U'+', false},
        {"emoji", U'\U0001F600', false},
        {"no-break space", U'\u00A0', false},
        {"nul", U'\0', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The filter answers with the character itself or with zero for a refusal. It takes whole
        // code points, so the emoji past U+FFFF is judged in one call and not as two halves.
        EXPECT_EQ(CheckScoreEligibility::ValidateCharacter(c.c), c.kept ? c.c : U'\0');
    }
}

TEST_F(LeaderboardTest, TheFieldTakesTypingThroughTheFilterUpToFiftyCharacters) {
    CheckScoreEligibility* check = MakeCheck();
    // `MakeCheck` leaves the panel inactive and no score has been checked, so the panel and the
    // field are opened by hand to take typing.
    check->EnterName.Get()->SetActive(true);
    field->ActivateInputField();
    struct Case {
        const char* typed;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"a b", "ab"},
        {"Ann.b@x9", "Ann.b@x9"},
        {"J\xC3\xBCrgen_\xE4\xB8\xAD", "J\xC3\xBCrgen\xE4\xB8\xAD"},  // Jürgen_中
        {"x\xF0\x9F\x98\x80y", "xy"},                                 // the emoji is refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->SetTextWithoutNotify("");
        // Injected text reaches the field in the next frame, through the same filter and limit as
        // real typing.
        engine::Input::InjectText(c.typed);
        Frames(1);
        EXPECT_EQ(field->text(), c.text);
    }
    field->SetTextWithoutNotify("");
    // Fills the field to exactly its limit first, so the one extra letter is refused for its
    // position and not for what it is.
    engine::Input::InjectText(std::string(50, 'a'));
    Frames(1);
    engine::Input::InjectText("b");
    Frames(1);
    EXPECT_EQ(field->text(), std::string(50, 'a')) << "the 51st character cannot be typed";
}

TEST_F(LeaderboardTest, NameLengthIsCountedInUtf16Units) {
    CheckScoreEligibility* check = MakeCheck();
    struct Case {
        std::string name;
        bool valid;
    };
    // The last two rows tell the ways of counting apart. The first of them has two code points but
    // three units, so counting code points would refuse it; the second has four bytes but two
    // units, so counting bytes would accept it. The valid range is 3 to 50.
    const std::vector<Case> cases = {
        {"", false},
        {"ab", false},
        {"abc", true},
        {std::string(50, 'a'), true},
        {std::string(51, 'a'), false},
        {"a\xF0\x9D\x90\x80", true},  // a + one letter past U+FFFF: three units
        {"\xC3\xA9\xC3\xA9", false},  // two accented letters: two units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check->ValidateName(c.name), c.valid);
    }
}

TEST_F(LeaderboardTest, SubmitDoesNothingWithoutAnOpenEntryOrWithATooShortName) {
    CheckScoreEligibility* check = MakeCheck();
    const std::vector<Score> empty;
    field->SetTextWithoutNotify("Ann");
    check->UploadScore();  // no check opened the entry
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(CheckScoreEligibility::KEY_SAVED_NAME));

    // Any positive score qualifies with no stored best and an empty list, so 2 is enough to open
    // the entry.
    check->CheckEligibility(&empty, 2);
    ASSERT_TRUE(EntryOpen(check));
    field->SetTextWithoutNotify("Al");
    check->UploadScore();
    EXPECT_TRUE(EntryOpen(check)) << "a too short name leaves the panel open";
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(CheckScoreEligibility::KEY_SAVED_NAME));

    field->SetTextWithoutNotify("Ann");
    // No backend is started for this test, so it looks at the local effects: the panel closes, the
    // name is saved and the pending score is gone.
    check->UploadScore();
    EXPECT_FALSE(EntryOpen(check));
    EXPECT_EQ(engine::PlayerPrefs::GetString(CheckScoreEligibility::KEY_SAVED_NAME), "Ann");
    EXPECT_FALSE(check->pendingUpload()) << "a second press has nothing to send";
}

TEST_F(LeaderboardTest, TheSavedNameIsPrefilledThroughTheFieldsRules) {
    struct Case {
        std::string saved;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"Ann.b@x9", "Ann.b@x9"},
        {"Ann Bo_1", "AnnBo1"},  // a hand-edited file: refused characters dropped
        {std::string(60, 'z'), std::string(50, 'z')},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        // Written before the check is built, because the field is filled when the check starts,
        // within the frame that `MakeCheck` runs.
        engine::PlayerPrefs::SetString(CheckScoreEligibility::KEY_SAVED_NAME, c.saved);
        CheckScoreEligibility* check = MakeCheck();
        EXPECT_EQ(field->text(), c.shown);
        engine::DestroyImmediate(check->gameObject());
    }
}

TEST_F(LeaderboardTest, ASecondCheckRemovesItselfAndTheFirstKeepsListening) {
    CheckScoreEligibility* first = MakeCheck();
    engine::GameObject* copy = engine::GameObject::Create("Copy");
    // The copy destroys its own object, after which the raw pointer must not be used; the
    // reference turns empty and can still be asked.
    const engine::Ref<engine::GameObject> copyRef(copy);
    copy->AddComponent<CheckScoreEligibility>();
    Frames(1);
    EXPECT_EQ(CheckScoreEligibility::instance.Get(), first);
    EXPECT_FALSE(copyRef) << "the copy's object is gone";
    // Goes through the shared event and not a direct call, which shows that the copy's removal did
    // not take the first check's listener with it.
    Quillo::ServiceRequests::scoreReached.Invoke(7);
    EXPECT_EQ(first->maxscored, 7);
}

// A level-0 check (as on loading) asked after a qualifying one: the qualifying answer still
// decides with its own score, and the submit uploads that score, not the last one checked.
TEST_F(LeaderboardTest, SubmitUploadsTheScoreOfTheCheckThatOpenedTheEntry) {
    engine::test::BackendProcess backend;
    UseBackend(backend);
    CheckScoreEligibility* check = MakeCheck();
    // Sends two requests, so two answers come back while the last score checked is already 0. An
    // answer judged by that shared value would not open the entry for 4.
    check->NowCheck(4);
    check->NowCheck(0);  // both in flight at once
    ASSERT_TRUE(RunUntil([&] { return EntryOpen(check); }));
    // Lets the other answer land too before looking: the 0 has replaced `maxscored` but must not
    // touch the pending 4.
    ASSERT_TRUE(RunUntil([] { return engine::Http::InFlight() == 0; }, 5));
    EXPECT_EQ(check->maxscored, 0);
    ASSERT_EQ(check->pendingUpload(), 4);

    // A further check while the entry is open; its score of 0 must neither close the panel nor
    // replace what will be uploaded.
    check->NowCheck(0);
    ASSERT_TRUE(RunUntil([] { return engine::Http::InFlight() == 0; }, 5));
    field->SetTextWithoutNotify("Ann.b@x9");
    check->UploadScore();

    auto listener = std::make_shared<MyEvent>();
    std::vector<Score> board;
    bool fetched = false;
    // The list is null when the fetch failed, so `fetched` is set apart from it. The entries are
    // copied out, as they are read after the callback has returned.
    listener->Connect([&](const std::vector<Score>* s) {
        fetched = true;
        if (s) board = *s;
    });
    // The upload has to be finished before the list is asked for, or the answer could come back
    // without the new entry.
    ASSERT_TRUE(RunUntil([] { return engine::Http::InFlight() == 0; }, 5));
    API_Manager::LoadTopScoreList(listener);
    ASSERT_TRUE(RunUntil([&] { return fetched; }));
    // One row means that one upload was made, in spite of three checks.
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].player.value_or(""), "Ann.b@x9");
    EXPECT_EQ(board[0].score, 4);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(CheckScoreEligibility::KEY_MAX_SCORE), 4);
}

}  // namespace
