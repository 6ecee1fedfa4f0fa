// Road building: chunk placement, the finish, rebuilds, clearing, debug level choice, random
// sequences past the designed list, and the level advance on completion.
#include <gtest/gtest.h>

#include <set>

#include "EngineFixture.h"
#include "game_flow/RoadChunk.h"
#include "game_flow/RoadManager.h"
#include "game_flow/UIManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

using Quillo::RoadManager;

// Checks how the road manager picks a level's chunk sequence, lays it out and saves progress.
// RoadTestChunk supplies registered chunk templates, and MakeRoad creates a manager whose
// sequences differ in length, so the finish position reveals which one was built. The manager
// builds its road in the first frame, so whatever affects that build, such as the saved level or
// the debug fields, must be set before it. Later builds come from direct calls or from the
// UIManager's static notifications.
const engine::Template* RoadTestChunk(float length) {
    const std::string name = "gf_road_chunk_" + std::to_string(static_cast<int>(length));
    if (const engine::Template* t = engine::TemplateRegistry::Find(name)) return t;
    return engine::TemplateRegistry::Register(name, [name, length] {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->AddComponent<Quillo::RoadChunk>()->length = length;
        return go;
    });
}

class RoadManagerTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        Quillo::UIManager::ResetStatics();
        RoadManager::instance = nullptr;
    }
    void TearDown() override {
        Quillo::UIManager::ResetStatics();
        EngineTest::TearDown();
    }

    // Sequence i is a single chunk of length 10 * (i + 1), so the finish z names the sequence.
    RoadManager* MakeRoad(int sequences, bool started = true) {
        auto* go = engine::GameObject::Create("Road");
        auto* rm = go->AddComponent<RoadManager>();
        rm->finishChunk = RoadTestChunk(7);
        for (int i = 0; i < sequences; ++i) rm->levelSequences.push_back({{RoadTestChunk(10.f * (i + 1))}});
        // Pass started as false when a test still has to fill in sequences or debug fields; once
        // this frame has run, the road is already built.
        if (started) Frames(1);
        return rm;
    }

    // Lists the manager's children in order with their z positions. The finish chunk is a child
    // too and comes last.
    static std::vector<std::pair<std::string, float>> Layout(RoadManager* rm) {
        std::vector<std::pair<std::string, float>> out;
        for (int i = 0; i < rm->transform()->childCount(); ++i) {
            engine::Transform* c = rm->transform()->GetChild(i);
            out.emplace_back(c->gameObject()->name, c->position().z);
        }
        return out;
    }
};

TEST_F(RoadManagerTest, ChunksLaidEndToEndWithFinishAfterThem) {
    auto* rm = MakeRoad(0, false);
    // Each chunk starts where the one before it ends: 0, then 30, then 30 + 50 = 80, and the
    // finish at 80 + 20 = 100. The finish chunk's own length of 7 moves nothing.
    rm->levelSequences.push_back({{RoadTestChunk(30), RoadTestChunk(50), RoadTestChunk(20)}});
    Frames(1);
    const std::vector<std::pair<std::string, float>> expected{{"gf_road_chunk_30", 0.f},
                                                              {"gf_road_chunk_50", 30.f},
                                                              {"gf_road_chunk_20", 80.f},
                                                              {"gf_road_chunk_7", 100.f}};
    EXPECT_EQ(Layout(rm), expected);
    EXPECT_EQ(RoadManager::instance.Get(), rm);
    EXPECT_EQ(RoadManager::GetFinishPosition(), glm::vec3(0, 0, 100));
    EXPECT_FLOAT_EQ(rm->GetFinishLineZ(), 100.f);
    // The three chunks of the sequence plus the finish, which is appended to the same list.
    ASSERT_EQ(rm->levelChunks.size(), 4u);
    EXPECT_EQ(rm->levelChunks.back(), rm->finishChunk);
    for (int i = 0; i < rm->transform()->childCount(); ++i)
        EXPECT_EQ(rm->transform()->GetChild(i)->rotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(RoadManagerTest, RetryRebuildsTheSameRoadAndKeepsTheFinish) {
    auto* rm = MakeRoad(0, false);
    rm->levelSequences.push_back({{RoadTestChunk(30), RoadTestChunk(50), RoadTestChunk(20)}});
    Frames(1);
    const auto before = Layout(rm);
    rm->RetryLevel();
    EXPECT_EQ(Layout(rm), before);  // old copies were detached at once, so only the new ones count
    // The detached copies are destroyed in this frame; the new road must come through it
    // unchanged.
    Frames(1);
    EXPECT_EQ(Layout(rm), before);
    EXPECT_EQ(rm->finishPos, glm::vec3(0, 0, 100));
}

TEST_F(RoadManagerTest, ClearDropsChildCountAtOnceAndDestroysAtFrameEnd) {
    auto* rm = MakeRoad(1);
    ASSERT_EQ(rm->transform()->childCount(), 2);
    // The Ref shows the two stages apart: the child leaves the road at once, but the object lives
    // until the frame has run.
    engine::Ref<engine::GameObject> first = rm->transform()->GetChild(0)->gameObject();
    rm->ClearLevel();
    EXPECT_EQ(rm->transform()->childCount(), 0);
    EXPECT_TRUE(first);  // destruction completes later in the frame
    Frames(1);
    EXPECT_FALSE(first);
    rm->ClearLevel();  // an empty road: nothing happens
    EXPECT_EQ(rm->transform()->childCount(), 0);
}

TEST_F(RoadManagerTest, EmptySequenceBuildsOnlyTheFinishAtOrigin) {
    auto* rm = MakeRoad(0, false);
    rm->levelSequences.push_back({});
    Frames(1);
    const std::vector<std::pair<std::string, float>> expected{{"gf_road_chunk_7", 0.f}};
    EXPECT_EQ(Layout(rm), expected);
    EXPECT_EQ(rm->finishPos, glm::vec3(0.f));
}

// One choice of sequence: saved is the stored LEVEL value, and levelToPlay counts only when debug
// is on.
struct RoadPickCase {
    int saved;
    bool debug;
    int levelToPlay;
    float finishZ;  // 10 * (sequence + 1)
};

TEST_F(RoadManagerTest, SequenceChoiceFromSavedLevelOrDebug) {
    // Without debug the saved level is the sequence index, so 9 puts the finish at 10 * (9 + 1) =
    // 100. With debug on, a saved 3 is passed over for levelToPlay 2, which puts it at 30.
    const RoadPickCase cases[] = {
        {0, false, 0, 10.f},
        {9, false, 0, 100.f},
        {3, true, 2, 30.f},
        {0, true, 9, 100.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "saved " << c.saved << " debug " << c.debug << " play " << c.levelToPlay);
        engine::Engine::ResetForTests();
        Quillo::UIManager::ResetStatics();
        // Written after the reset and before the first frame, in which the manager reads it.
        engine::PlayerPrefs::SetInt("LEVEL", c.saved);
        auto* rm = MakeRoad(10, false);
        rm->DEBUG = c.debug;
        rm->levelToPlay = c.levelToPlay;
        Frames(1);
        // Debug changes only which road is built; the level still holds the saved value.
        EXPECT_EQ(rm->level, c.saved);
        EXPECT_FLOAT_EQ(rm->finishPos.z, c.finishZ);
    }
}

TEST_F(RoadManagerTest, PastTheDesignedListEachBuildDrawsARandomSequence) {
    // A fixed seed makes the draws repeatable, so the demand below that all ten sequences turn up
    // cannot fail by chance on some runs.
    engine::Random::InitState(1234);
    // Ten sequences have indices 0 to 9, so 10 is the first level past the list.
    engine::PlayerPrefs::SetInt("LEVEL", 10);
    auto* rm = MakeRoad(10);
    std::set<float> seen;
    for (int i = 0; i < 200; ++i) {
        rm->SpawnLevel();
        const float z = rm->finishPos.z;
        EXPECT_TRUE(z >= 10.f && z <= 100.f) << z;
        seen.insert(z);
        // No frame runs between builds, so the count stays at one chunk plus the finish only
        // because each build detaches the old road at once.
        EXPECT_EQ(rm->transform()->childCount(), 2);
    }
    EXPECT_EQ(seen.size(), 10u);  // every designed sequence turns up
}

TEST_F(RoadManagerTest, NegativeSavedLevelFallsBackToADesignedSequence) {
    engine::PlayerPrefs::SetInt("LEVEL", -3);
    auto* rm = MakeRoad(4);
    // Four sequences end at 10, 20, 30 or 40. Only that range is checked, so which one is chosen
    // stays open.
    EXPECT_GE(rm->finishPos.z, 10.f);
    EXPECT_LE(rm->finishPos.z, 40.f);
}

TEST_F(RoadManagerTest, NoSequencesBuildsOnlyTheFinishInsteadOfCrashing) {
    auto* rm = MakeRoad(0);
    EXPECT_EQ(rm->transform()->childCount(), 1);
    EXPECT_EQ(rm->finishPos, glm::vec3(0.f));
}

TEST_F(RoadManagerTest, LevelCompleteAdvancesAndSavesEvenInDebug) {
    engine::PlayerPrefs::SetInt("LEVEL", 4);
    auto* rm = MakeRoad(10, false);
    rm->DEBUG = true;
    rm->levelToPlay = 2;
    Frames(1);
    // The notification alone advances the saved level from 4 to 5. The finish stays at 30, which
    // is debug sequence 2 and not the new level.
    Quillo::UIManager::onLevelCompleteSet.Invoke(3);
    EXPECT_EQ(rm->level, 5);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL"), 5);
    EXPECT_FLOAT_EQ(rm->finishPos.z, 30.f);  // the road is not rebuilt by the advance
}

TEST_F(RoadManagerTest, LevelAdvanceStopsAtTheIntLimit) {
    engine::PlayerPrefs::SetInt("LEVEL", std::numeric_limits<int>::max());
    auto* rm = MakeRoad(1);
    // At the largest int the level stays where it is, since adding one would overflow.
    rm->IncreaseLevelIndex(3);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LEVEL"), std::numeric_limits<int>::max());
}

TEST_F(RoadManagerTest, ButtonNotificationsRebuildAndDestroyedManagerUnsubscribes) {
    auto* rm = MakeRoad(3);
    EXPECT_EQ(Quillo::UIManager::onRetryButtonPressed.HandlerCount(), 1u);
    // Handlers run inside Invoke, so the rebuilt road can be counted without running a frame.
    Quillo::UIManager::onRetryButtonPressed.Invoke();
    EXPECT_EQ(rm->transform()->childCount(), 2);
    Quillo::UIManager::onNextLevelButtonPressed.Invoke();
    EXPECT_EQ(rm->transform()->childCount(), 2);
    engine::Destroy(rm->gameObject());
    // The notifications are static and outlive the manager, so a handler left behind would call
    // into a destroyed object.
    Frames(1);
    EXPECT_FALSE(Quillo::UIManager::onRetryButtonPressed.HasHandlers());
    EXPECT_FALSE(Quillo::UIManager::onNextLevelButtonPressed.HasHandlers());
    EXPECT_FALSE(Quillo::UIManager::onLevelCompleteSet.HasHandlers());
    // With no manager left, the static query falls back to the origin.
    EXPECT_EQ(RoadManager::GetFinishPosition(), glm::vec3(0.f));
}

}  // namespace
