// The configuration records' reading rules, their text forms and the bounds on their lists.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Log.h"
#include "services/backend/Game.h"
#include "services/backend/GlobalGameData.h"
#include "services/backend/LoyaltyBalance.h"
#include "services/backend/LoyaltyInfoDetails.h"
#include "services/backend/Score.h"

namespace Nembra::OrvDigital {
namespace {

using engine::Json;

// Feeds small JSON texts through engine::ParseJson, builds the configuration records from the
// result and compares their fields, list sizes and text forms with fixed values. Parsed is the way
// in for JSON written as text: a parse error is recorded as a test failure and the test goes on
// with a default Json, so an empty result is never dereferenced. The tables pair one input with
// one expected value and print the input on failure. The test of long lists builds its Json in
// code instead and captures the log, because cutting a list also writes a warning.
Json Parsed(const char* text) {
    engine::JsonParseResult parsed = engine::ParseJson(text, "case");
    EXPECT_TRUE(parsed.value) << parsed.error;
    return parsed.value ? *parsed.value : Json();
}

struct IntCase {
    const char* entry;  // one game entry
    // A pointer to member lets one table check different int32_t fields; the loop applies it to a
    // Game built from the row's entry.
    int32_t Game::*field;
    int32_t expected;
};

// A missing key or a null keeps the field's default, which is 30 for ad_timer and 0 for id. A
// value that is present but not numeric gives 0 instead, so "soon" sets ad_timer to 0, not 30.
// Fractions are cut toward zero: 12.9 gives 12 and -12.9 gives -12.
TEST(Records, IntegerFieldsReadByTheRules) {
    // Numeric strings follow the same rules as numbers, with outer spaces and a leading plus
    // accepted, but hexadecimal and "inf" read as 0. Values outside int32_t stop at its ends:
    // 2147483648 is one too large and gives INT32_MAX. "1e400" is beyond a double and still gives
    // INT32_MAX, while "1e-400" is too small for one and gives 0.
    const IntCase cases[] = {
        {R"({})", &Game::ad_timer, 30},
        {R"({"ad_timer": null})", &Game::ad_timer, 30},
        {R"({"ad_timer": "soon"})", &Game::ad_timer, 0},
        {R"({"ad_timer": 12.9})", &Game::ad_timer, 12},
        {R"({"ad_timer": -12.9})", &Game::ad_timer, -12},
        {R"({"ad_timer": " 12.9 "})", &Game::ad_timer, 12},
        {R"({"ad_timer": true})", &Game::ad_timer, 0},
        {R"({"ad_timer": {"a": 1}})", &Game::ad_timer, 0},
        {R"({"flag_admob": "1"})", &Game::flag_admob, 1},
        {R"({"flag_admob": "+2"})", &Game::flag_admob, 2},
        {R"({"flag_admob": "0x10"})", &Game::flag_admob, 0},
        {R"({"flag_admob": "inf"})", &Game::flag_admob, 0},
        {R"({"flag_admob": ""})", &Game::flag_admob, 0},
        {R"({"id": null})", &Game::id, 0},
        {R"({"id": 1e30})", &Game::id, INT32_MAX},
        {R"({"id": -1e30})", &Game::id, INT32_MIN},
        {R"({"id": "1e30"})", &Game::id, INT32_MAX},
        {R"({"id": "-1e30"})", &Game::id, INT32_MIN},
        {R"({"id": "1e400"})", &Game::id, INT32_MAX},
        {R"({"id": "-1e400"})", &Game::id, INT32_MIN},
        {R"({"id": "1e-400"})", &Game::id, 0},
        {R"({"id": 2147483648})", &Game::id, INT32_MAX},
        {R"({"id": -2147483649})", &Game::id, INT32_MIN},
        {R"({"id": 18446744073709551615})", &Game::id, INT32_MAX},
        {R"({"reward_timer": 2147483647})", &Game::reward_timer, INT32_MAX},
        {R"({"reward_highscore": -7})", &Game::reward_highscore, -7},
    };
    // The temporary Game lives until the end of the full expression, so the member read through
    // the pointer is still valid while EXPECT_EQ compares it.
    for (const IntCase& c : cases) EXPECT_EQ(Game(Parsed(c.entry)).*c.field, c.expected) << c.entry;
}

struct TextCase {
    const char* entry;
    std::optional<std::string> Game::*field;
    // An unset field (nullopt) is a different result from an empty string, and the table checks
    // both.
    std::optional<std::string> expected;
};

// A missing key, a null and an array leave the field unset, while "" is kept as an empty string.
// Numbers and booleans become text: 3.0 loses its fraction and gives "3", 2.5 stays "2.5" and true
// gives "true".
TEST(Records, TextFieldsReadByTheRules) {
    const TextCase cases[] = {
        {R"({})", &Game::name, std::nullopt},
        {R"({"name": null})", &Game::name, std::nullopt},
        {R"({"name": ""})", &Game::name, ""},
        {R"({"name": "Tumbleguard"})", &Game::name, "Tumbleguard"},
        {R"({"ads_between_levels": 3})", &Game::ads_between_levels, "3"},
        {R"({"ads_between_levels": 3.0})", &Game::ads_between_levels, "3"},
        {R"({"ads_between_levels": "2-5"})", &Game::ads_between_levels, "2-5"},
        {R"({"ads_between_levels": -4})", &Game::ads_between_levels, "-4"},
        {R"({"device": 2.5})", &Game::device, "2.5"},
        {R"({"device": 1e30})", &Game::device, "1e+30"},
        {R"({"device": true})", &Game::device, "true"},
        {R"({"device": [1]})", &Game::device, std::nullopt},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Game(Parsed(c.entry)).*c.field, c.expected) << c.entry;
}

struct DocumentCase {
    const char* root;
    // Expected list sizes, in the order game, score, tags_regular, tags_reward.
    size_t games, scores, regular, reward;
};

// A list may be an array or an object, and an object gives one record for each member, so {"a":
// {}, "b": {}} makes two games. Elements that are not objects still count: [1, "x", null, []]
// makes four. A number, a string or a null in place of a list gives an empty list.
TEST(Records, DocumentListsReadByTheRules) {
    // The last two rows show that an array or a null as the root builds an empty document; a game
    // key inside the array's element is not looked at.
    const DocumentCase cases[] = {
        {R"({"game": [{}], "score": [{}, {}], "tags_regular": [{}]})", 1, 2, 1, 0},
        {R"({"game": {"a": {}, "b": {}}})", 2, 0, 0, 0},
        {R"({"game": [1, "x", null, []], "tags_reward": [true]})", 4, 0, 0, 1},
        {R"({"game": 5, "score": "many", "tags_regular": null})", 0, 0, 0, 0},
        {R"({"other": [{}]})", 0, 0, 0, 0},
        {R"([{"game": [{}]}])", 0, 0, 0, 0},
        {R"(null)", 0, 0, 0, 0},
    };
    for (const DocumentCase& c : cases) {
        const GlobalGameData document(Parsed(c.root));
        EXPECT_EQ(document.game.size(), c.games) << c.root;
        EXPECT_EQ(document.score.size(), c.scores) << c.root;
        EXPECT_EQ(document.tags_regular.size(), c.regular) << c.root;
        EXPECT_EQ(document.tags_reward.size(), c.reward) << c.root;
    }
}

// The ids come out as 9 then 4, so "z" stays ahead of "a" and members are not sorted by key. The
// string under "m" is not skipped: it takes its place as a Game with default values.
TEST(Records, GameObjectMembersKeepDocumentOrderAndScalarsGetDefaults) {
    const GlobalGameData document(Parsed(R"({"game": {"z": {"id": 9}, "a": {"id": 4}, "m": "x"}})"));
    ASSERT_EQ(document.game.size(), 3u);
    EXPECT_EQ(document.game[0].id, 9);
    EXPECT_EQ(document.game[1].id, 4);
    EXPECT_EQ(document.game[2].id, 0);
    EXPECT_EQ(document.game[2].ad_timer, 30);
    EXPECT_FALSE(document.game[2].name);
}

// Only scalar roots throw; the table of document lists covers the object, array and null roots
// that build.
TEST(Records, ScalarRootFailsTheBuild) {
    for (const char* root : {R"("text")", "42", "1.5", "true", "false"})
        EXPECT_THROW(GlobalGameData{Parsed(root)}, std::runtime_error) << root;
}

// Of 1500 tags the first 1000 are kept, so the last one is t999. The 1000 scores sit exactly on
// the limit and must be neither cut nor reported.
TEST(Records, LongListsAreCutWithOneWarning) {
    Json root = Json::object();
    root["tags_regular"] = Json::array();
    for (int i = 0; i < 1500; ++i) root["tags_regular"].push_back({{"tag", "t" + std::to_string(i)}});
    root["score"] = Json::array();
    for (int i = 0; i < 1000; ++i) root["score"].push_back({{"score", i}});
    // The capture has to start before the document is built, since the constructor is what reads
    // the lists and logs the warning.
    engine::LogCapture capture;
    const GlobalGameData document(root);
    ASSERT_EQ(document.tags_regular.size(), 1000u);
    EXPECT_EQ(document.tags_regular.back().tag, "t999");
    EXPECT_EQ(document.score.size(), 1000u);
    // A count of one over both lists shows that the full score list stayed quiet; the next check
    // ties the warning to tags_regular.
    EXPECT_EQ(capture.Count("entries, reading the first 1000"), 1u);
    EXPECT_TRUE(capture.Contains("/tags_regular: 1500 entries"));
}

TEST(Records, ScoreAndTagTextForms) {
    EXPECT_EQ(Score(Parsed(R"({"player": "Ann", "score": 120})")).ToString(), "player: Ann, score: 120");
    // A scalar is accepted here and gives a default Score, unlike the root of a GlobalGameData,
    // which throws.
    EXPECT_EQ(Score(Parsed("7")).ToString(), "player: , score: 0");
    EXPECT_EQ(TagRegular(Parsed(R"({"tag": "https://ads/{CB}"})")).ToString(), "tag: https://ads/{CB}");
    EXPECT_EQ(TagReward(Parsed("{}")).ToString(), "tag: ");
}

// The labels are not always the JSON keys: flag_ad_volume prints as flag_advolume, facebook_points
// as fbpoints and tac_link as tnclink. The input also sets ads_between_levels, play_timer,
// reward_timer and reward_highscore, which the text form leaves out.
TEST(Records, GameTextFormListsItsFieldsAndLeavesNullsBlank) {
    const Game full(Parsed(R"({
        "id": 5, "name": "Tumbleguard", "ads_between_levels": "2-5", "flag_ad_volume": 1,
        "flag_admob": 2, "flag_loyalty_android": 1, "flag_loyalty_ios": 0, "ad_timer": 45,
        "android_link": "al", "ios_link": "il", "android_text": "at", "ios_text": "it",
        "social_media_image": "smi", "social_media_text": "smt", "twitter_points": 10,
        "facebook_points": 20, "share_points": 30, "tac_link": "tl", "google_play_link": "gp",
        "app_store_link": "as", "play_timer": 99, "reward_timer": 98, "reward_highscore": 97,
        "device": "dv"})"));
    EXPECT_EQ(
        full.ToString(),
        "id: 5, name: Tumbleguard, flag_advolume: 1, flag_admob: 2, flag_loyalty_android: 1, "
        "flag_loyalty_ios: 0, ad_timer: 45, androidlink: al, ioslink: il, androidtext: at, iostext: it, "
        "socialmediaimage: smi, socialmediatext: smt, twitterpoints: 10, fbpoints: 20, sharepoints: 30, "
        "tnclink: tl, google_play_link: gp, app_store_link: as, device: dv");
    // Unset texts print as nothing after their label, while integers print their defaults, so
    // ad_timer shows 30.
    EXPECT_EQ(Game(Parsed("{}")).ToString(),
              "id: 0, name: , flag_advolume: 0, flag_admob: 0, flag_loyalty_android: 0, flag_loyalty_ios: 0, "
              "ad_timer: 30, androidlink: , ioslink: , androidtext: , iostext: , socialmediaimage: , "
              "socialmediatext: , twitterpoints: 0, fbpoints: 0, sharepoints: 0, tnclink: , "
              "google_play_link: , app_store_link: , device: ");
}

TEST(Records, DocumentTextFormJoinsTheLists) {
    const GlobalGameData document(Parsed(R"({
        "game": [{"id": 5}, {"id": 6}],
        "score": [{"player": "Ann", "score": 120}, {"player": "Bo", "score": 7}],
        "tags_regular": [{"tag": "r1"}]})"));
    // The separator opens the list and follows each entry, so two scores give three separators and
    // an empty list is a single one.
    EXPECT_EQ(document.ScoreList(), " | player: Ann, score: 120 | player: Bo, score: 7 | ");
    EXPECT_EQ(document.TagsRewardList(), " | ");
    // Only the first game is printed, although the document holds two.
    EXPECT_EQ(document.ToString(), "Game: " + document.game[0].ToString() +
                                       " || Score: " + document.ScoreList() +
                                       " || TagsRegular:  | tag: r1 | " + " || TagsReward:  | ");
}

// Building these documents succeeds; it is ToString that throws, because it prints the first game
// and the list is empty.
TEST(Records, DocumentTextFormNeedsAGame) {
    for (const char* root : {R"({"game": []})", R"({"tags_regular": [{"tag": "r1"}]})", "[]"}) {
        const GlobalGameData document(Parsed(root));
        EXPECT_THROW(document.ToString(), std::runtime_error) << root;
    }
}

TEST(Records, LoyaltyRecordsReadByTheRules) {
    // The loyalty records convert like Game: the string "3" becomes the number 3, the number 5
    // becomes the text "5" and a null count gives 0.
    const LoyaltyBalance balance(Parsed(R"({"id": "3", "email": "a@b", "coins": null, "created_at": 5})"));
    EXPECT_EQ(balance.id, 3);
    EXPECT_EQ(balance.email, "a@b");
    EXPECT_EQ(balance.coins, 0);
    EXPECT_EQ(balance.created_at, "5");
    EXPECT_FALSE(balance.updated_at);

    const LoyaltyInfoDetails details(Parsed(
        R"({"id": 1, "video_game_id": 5, "twitter_share": 2.7, "review_app": "x", "facebook_share": 1e30})"));
    // 2.7 is cut to 2, "x" gives 0 and 1e30 stops at INT32_MAX.
    EXPECT_EQ(details.video_game_id, 5);
    EXPECT_EQ(details.twitter_share, 2);
    EXPECT_EQ(details.review_app, 0);
    EXPECT_EQ(details.facebook_share, INT32_MAX);
    EXPECT_FALSE(details.email);
}

}  // namespace
}  // namespace Nembra::OrvDigital
