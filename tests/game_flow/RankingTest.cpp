// Local race ranking: order by world z, the player's place and its text.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "game_flow/Leaderboard.h"
#include "game_flow/LeaderboardCharacter.h"
#include "game_flow/QuilloCharacter.h"
#include "platform/core/Engine.h"

namespace {

using namespace Quillo;

// Checks the local race ranking. Racer makes an object with a character and its leaderboard entry
// at a given z, and a test puts such entries into the board's list by hand. Running a frame starts
// the components and sorts the list, after which the player's place can be read as a zero-based
// index or as text.
class RankingTest : public EngineTest {
  protected:
    LeaderboardCharacter* Racer(const char* name, CharacterType type, float z) {
        auto* go = engine::GameObject::Create(name);
        // The type must be set before the first frame, because the leaderboard entry copies it
        // from the character when it starts.
        go->AddComponent<QuilloCharacter>()->characterType = type;
        auto* lc = go->AddComponent<LeaderboardCharacter>();
        go->transform()->SetPosition({0, 0, z});
        return lc;
    }
};

TEST(RankingStrings, OrdinalSuffixes) {
    // The index counts from 0 and the text from 1. For the largest int the text is 2147483648, so
    // the addition must be done in a type wider than int.
    const std::pair<int, const char*> cases[] = {
        {0, "1st"},
        {1, "2nd"},
        {2, "3rd"},
        {3, "4th"},
        {10, "11th"},
        {20, "21th"},
        {2147483647, "2147483648th"},
    };
    for (const auto& [index, text] : cases) EXPECT_EQ(Leaderboard::PositionString(index), text) << index;
}

TEST_F(RankingTest, SortedByDescendingZAndPlayerPlaceFollows) {
    auto* board = engine::GameObject::Create("Board")->AddComponent<Leaderboard>();
    auto* bot1 = Racer("bot1", CharacterType::Bot, 5);
    auto* player = Racer("player", CharacterType::Player, 3);
    auto* bot2 = Racer("bot2", CharacterType::Bot, 9);
    // Listed out of order on purpose: z values 5, 3 and 9 sort to 9, 5, 3, which leaves the player
    // at index 2, shown as 3rd.
    board->characters = {bot1, player, bot2};
    Frames(1);
    EXPECT_TRUE(player->IsPlayer());  // copied from its character when started
    EXPECT_FALSE(bot1->IsPlayer());
    ASSERT_EQ(board->characters.size(), 3u);
    EXPECT_EQ(board->characters[0].Get(), bot2);
    EXPECT_EQ(board->characters[1].Get(), bot1);
    EXPECT_EQ(board->GetPlayerPosition(), 2);
    EXPECT_EQ(board->GetPlayerPositionString(), "3rd");
    player->transform()->SetPosition({0, 0, 20});
    Frames(1);
    EXPECT_EQ(board->GetPlayerPositionString(), "1st");
    // A positive result places the caller behind the other racer: bot1 at z 5 comes after bot2 at
    // z 9.
    EXPECT_EQ(bot1->CompareTo(*bot2), 1);
    EXPECT_EQ(bot2->CompareTo(*bot1), -1);
}

TEST_F(RankingTest, NoPlayerIsPlaceZeroAndDestroyedRacersDropOut) {
    auto* board = engine::GameObject::Create("Board")->AddComponent<Leaderboard>();
    auto* bot1 = Racer("bot1", CharacterType::Bot, 5);
    auto* bot2 = Racer("bot2", CharacterType::Bot, 1);
    board->characters = {bot1, bot2};
    Frames(1);
    // Without a player the place is 0, the same value as for a leading player, so the index alone
    // cannot tell the two apart.
    EXPECT_EQ(board->GetPlayerPosition(), 0);
    engine::Destroy(bot1->gameObject());
    Frames(2);
    ASSERT_EQ(board->characters.size(), 1u);
    EXPECT_EQ(board->characters[0].Get(), bot2);
}

TEST_F(RankingTest, SecondBoardRemovesItself) {
    auto* first = engine::GameObject::Create("Board")->AddComponent<Leaderboard>();
    // Held by Ref, because the extra board destroys its whole object during the frame below.
    engine::Ref<engine::GameObject> second = engine::GameObject::Create("Board2");
    second->AddComponent<Leaderboard>();
    Frames(1);
    EXPECT_EQ(Leaderboard::instance.Get(), first);
    EXPECT_FALSE(second);
}

}  // namespace
