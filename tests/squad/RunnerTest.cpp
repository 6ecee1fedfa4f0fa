// Runner: death and the game-over test, the single-death guard, the fall guard, the bonus
// approach, and the skin choice with its saved index.
#include <gtest/gtest.h>

#include <vector>

#include "SquadScene.h"
#include "feedback/VibrationManager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/storage/PlayerPrefs.h"

using namespace squadtest;

class RunnerTest : public SquadTest {
  protected:
    void SetUp() override {
        SquadTest::SetUp();
        gameovers = 0;
        gameoverFrame = -1;
        Quillo::UIManager::setGameoverDelegate.Connect([this] {
            ++gameovers;
            gameoverFrame = engine::Time::frameCount;
        });
        Runner::OnRunnerDied.Connect([this](Runner* r) { died.push_back(r); });
    }
    engine::Animator* SkinAnimator(Runner* r, int k) {
        return r->skinManager->skinsParent->transform()
            ->GetChild(k)
            ->gameObject()
            ->GetComponent<engine::Animator>();
    }
    bool SkinShown(Runner* r, int k) {
        return r->skinManager->skinsParent->transform()->GetChild(k)->gameObject()->activeSelf();
    }
    int gameovers = 0;
    int gameoverFrame = -1;
    std::vector<Runner*> died;
};

TEST_F(RunnerTest, TheLastRunnerTouchingAnObstacleLosesTheLevelInTheSameFrame) {
    BuildSquad(1);
    Play();
    Frames(1);
    Runner* r = RunnerAt(0);
    Block(kObstacleLayer, r->transform()->position() + glm::vec3(0.f, 0.f, 0.3f), glm::vec3(0.5f));
    Frames(1);
    EXPECT_EQ(gameovers, 1);
    EXPECT_EQ(gameoverFrame, engine::Time::frameCount);
    EXPECT_EQ(Count(), 0);
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0], r);
}

TEST_F(RunnerTest, AnyOtherRunnersDeathKeepsTheGameGoing) {
    BuildSquad(3);
    Frames(1);
    RunnerAt(1)->Explode();
    EXPECT_EQ(gameovers, 0);
    EXPECT_EQ(Count(), 2);
    RunnerAt(0)->Explode();
    EXPECT_EQ(gameovers, 0);
    RunnerAt(0)->Explode();
    EXPECT_EQ(gameovers, 1);
}

TEST_F(RunnerTest, ADetachedRunnerDiesWithoutEndingTheGame) {
    BuildSquad(1);
    Frames(1);
    Runner* r = RunnerAt(0);
    r->Stop();  // left on a stair
    EXPECT_TRUE(r->IsStopped());
    EXPECT_EQ(r->transform()->parent(), nullptr);
    r->Explode();
    EXPECT_EQ(gameovers, 0);
    EXPECT_EQ(died.size(), 1u);
}

TEST_F(RunnerTest, DeathHidesDisablesBurstsDetachesAndDestroysThreeSecondsLater) {
    BuildSquad(2);
    Frames(1);
    Runner* r = RunnerAt(1);
    const glm::vec3 where = r->transform()->position();
    engine::Ref<engine::GameObject> obj(r->gameObject());
    r->Explode();
    EXPECT_FALSE(r->collider->enabled());
    for (const auto& renderer : r->skinManager->skinsRenderers) EXPECT_FALSE(renderer->enabled());
    EXPECT_TRUE(r->explodeParticles->isPlaying());
    EXPECT_EQ(r->transform()->parent(), nullptr);
    EXPECT_EQ(r->transform()->position(), where);
    Frames(170);  // 2.83 s
    EXPECT_TRUE(obj);
    Frames(20);
    EXPECT_FALSE(obj);
}

TEST_F(RunnerTest, ExplodingTwiceDiesOnce) {
    // An enemy and an obstacle can reach the same runner in one frame.
    BuildSquad(1);
    Frames(1);
    Runner* r = RunnerAt(0);
    r->Explode();
    r->explodeParticles->Stop(true);
    r->Explode();
    EXPECT_EQ(gameovers, 1);
    EXPECT_EQ(died.size(), 1u);
    EXPECT_FALSE(r->explodeParticles->isPlaying());
    EXPECT_TRUE(r->IsDead());
}

TEST_F(RunnerTest, ADeadRunnerNoLongerChecksObstacles) {
    BuildSquad(2);
    Frames(1);
    Runner* r = RunnerAt(1);
    r->Explode();
    r->collider->SetEnabled(true);  // even if something switched it back on
    Block(kObstacleLayer, r->transform()->position(), glm::vec3(0.5f));
    Frames(2);
    EXPECT_EQ(died.size(), 1u);
}

// A running runner skips its obstacle check while the collider its setting names is off. The
// runner remembers that collider between frames: the setting pointed elsewhere, or the collider
// destroyed (its memory perhaps reused for the next), must count from the next frame on.
TEST_F(RunnerTest, TheObstacleCheckGoesByTheColliderTheSettingNamesNow) {
    enum class Change { PointedAtAnOffCollider, ReplacedByAnOffCollider, DestroyedAndNotReplaced };
    for (Change change :
         {Change::PointedAtAnOffCollider, Change::ReplacedByAnOffCollider, Change::DestroyedAndNotReplaced}) {
        SCOPED_TRACE(static_cast<int>(change));
        engine::Engine::ResetForTests();
        PrepareRig();
        died.clear();
        BuildSquad(2);
        Play();
        Frames(2);                // the runners have looked their colliders up
        Runner* r = RunnerAt(1);  // not the one the squad's own centre check kills
        if (change == Change::ReplacedByAnOffCollider || change == Change::DestroyedAndNotReplaced)
            engine::DestroyImmediate(r->collider.Get());
        if (change != Change::DestroyedAndNotReplaced) {
            auto* other = r->gameObject()->AddComponent<engine::SphereCollider>();
            other->SetEnabled(false);
            r->collider = other;
        }
        Block(kObstacleLayer, r->transform()->position(), glm::vec3(0.2f));
        Frames(1);
        // With no collider at all there is nothing to say the check is off.
        const bool dies = change == Change::DestroyedAndNotReplaced;
        EXPECT_EQ(r->IsDead(), dies);
    }
}

TEST_F(RunnerTest, ObstaclesFartherThanATenthDoNotKill) {
    BuildSquad(2);
    Frames(1);
    Runner* r = RunnerAt(0);
    formation->SetEnabled(false);
    for (int i = 0; i < Count(); ++i) RunnerAt(i)->body()->velocity = glm::vec3(0.f);
    // Box face 0.15 from the runner's centre.
    Block(kObstacleLayer, r->transform()->position() + glm::vec3(0.65f, 0.f, 0.f), glm::vec3(1.f));
    Frames(2);
    EXPECT_TRUE(died.empty());
    // Obstacles on layers outside the runner's mask are harmless too.
    Block(kDoorLayer, r->transform()->position(), glm::vec3(0.5f));
    Frames(2);
    EXPECT_TRUE(died.empty());
}

TEST_F(RunnerTest, FallGuardPutsTheRunnerBackOnceAndLogsIt) {
    BuildSquad(2);
    Frames(1);
    Runner* r = RunnerAt(1);
    r->gameObject()->name = "Runner_1";
    r->transform()->SetLocalPosition(glm::vec3(1.f, -0.75f, 2.f));
    engine::LogCapture log;
    Frames(1);
    EXPECT_EQ(log.Count("reseting y pos -0.75 in runner: Runner_1"), 1u);
    const glm::vec3 p = r->transform()->localPosition();
    EXPECT_FLOAT_EQ(p.y, 0.f);
    Frames(1);
    EXPECT_EQ(log.Count("reseting y pos"), 1u);
    // Exactly -0.5 is not a fall.
    r->transform()->SetLocalPosition(glm::vec3(p.x, -0.5f, p.z));
    Frames(1);
    EXPECT_EQ(log.Count("reseting y pos"), 1u);
}

TEST_F(RunnerTest, ItsColourIsTheFirstRenderersWhicheverSkinIsShown) {
    BuildSquad(1);
    Frames(1);
    Runner* r = RunnerAt(0);
    r->SetSkin(2);
    EXPECT_EQ(r->GetColor(), glm::vec4(0.2f, 0.4f, 1.f, 1.f));
    // Reading the colour must not split the renderer off the shared squad material.
    squadMaterial->SetColor(engine::Material::kBaseColor, glm::vec4(0.f, 1.f, 0.f, 1.f));
    EXPECT_EQ(r->GetColor(), glm::vec4(0.f, 1.f, 0.f, 1.f));
}

TEST_F(RunnerTest, BonusStepEasesTowardThePyramidPlaceAndStopsObstacleChecks) {
    BuildSquad(2);
    Frames(1);
    Runner* r = RunnerAt(0);
    formation->SetEnabled(false);
    r->body()->velocity = glm::vec3(1.f);
    r->transform()->SetLocalPosition(glm::vec3(0.f));
    r->AssignPyramidLocalPosition(glm::vec3(4.f, 1.7f, 0.f));
    EXPECT_TRUE(r->body()->isKinematic());
    EXPECT_EQ(r->runnerState, RunnerState::Bonus);
    Frames(1);
    const glm::vec3 p = r->transform()->localPosition();
    EXPECT_NEAR(p.x, 0.1f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0425f, 1e-6f);
    Block(kObstacleLayer, r->transform()->position(), glm::vec3(0.5f));
    Frames(1);
    EXPECT_TRUE(died.empty());
}

TEST_F(RunnerTest, StopIdlesDetachesAndKeepsThePlace) {
    BuildSquad(2);
    Frames(1);
    Runner* r = RunnerAt(0);
    r->StartRunning();
    const glm::vec3 where = r->transform()->position();
    r->Stop();
    EXPECT_EQ(SkinAnimator(r, r->GetSkinIndex())->GetInteger("State"), 0);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(r->transform()->position(), where);
}

struct SavedSkinCase {
    int saved;
    int shown;
};

TEST_F(RunnerTest, ASavedSkinOutsideTheSkinsReadsAsSkinZero) {
    for (SavedSkinCase c : {SavedSkinCase{1, 1}, SavedSkinCase{2, 2}, SavedSkinCase{3, 0},
                            SavedSkinCase{-1, 0}, SavedSkinCase{1000, 0}}) {
        engine::Engine::ResetForTests();
        engine::PlayerPrefs::SetInt("LastSkin", c.saved);
        BuildSquad(1);
        Frames(1);
        Runner* r = RunnerAt(0);
        EXPECT_EQ(r->GetSkinIndex(), c.shown) << c.saved;
        for (int k = 0; k < kSkinCount; ++k)
            EXPECT_EQ(SkinShown(r, k), k == c.shown) << c.saved << " skin " << k;
        EXPECT_EQ(engine::PlayerPrefs::GetInt("LastSkin"), c.shown);
        r->StartRunning();
        EXPECT_EQ(SkinAnimator(r, c.shown)->GetInteger("State"), 1);
    }
}

TEST_F(RunnerTest, SelectingAShopItemReskinsEveryRunnerAndSavesIt) {
    BuildSquad(4);
    Frames(1);
    Quillo::ShopManager::onItemSelected.Invoke(1);
    for (int i = 0; i < Count(); ++i) {
        EXPECT_EQ(RunnerAt(i)->GetSkinIndex(), 1);
        EXPECT_TRUE(SkinShown(RunnerAt(i), 1));
        EXPECT_FALSE(SkinShown(RunnerAt(i), 0));
    }
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LastSkin"), 1);
    // An item index the runners have no skin for shows skin 0 rather than nothing.
    Quillo::ShopManager::onItemSelected.Invoke(7);
    for (int i = 0; i < Count(); ++i) {
        EXPECT_EQ(RunnerAt(i)->GetSkinIndex(), 0);
        EXPECT_TRUE(SkinShown(RunnerAt(i), 0));
    }
    EXPECT_EQ(engine::PlayerPrefs::GetInt("LastSkin"), 0);
}

TEST_F(RunnerTest, OnlyLiveRunnersFollowTheShopAndNoneLeaveAHandlerBehind) {
    BuildSquad(4);
    Frames(1);
    Runner* gone = RunnerAt(1);
    Runner* kept = RunnerAt(3);
    engine::DestroyImmediate(gone->gameObject());  // taken out of the middle of the list
    EXPECT_EQ(RunnerSkinManager::liveCount(), 3u);
    Quillo::ShopManager::onItemSelected.Invoke(2);
    for (int i = 0; i < Count(); ++i) EXPECT_EQ(RunnerAt(i)->GetSkinIndex(), 2);
    EXPECT_EQ(kept->GetSkinIndex(), 2);
    engine::DestroyImmediate(squad);
    EXPECT_EQ(RunnerSkinManager::liveCount(), 0u);
    EXPECT_FALSE(Quillo::ShopManager::onItemSelected.HasHandlers());
    // A new scene's runners subscribe afresh.
    BuildSquad(2);
    Quillo::ShopManager::onItemSelected.Invoke(1);
    EXPECT_EQ(RunnerAt(0)->GetSkinIndex(), 1);
    EXPECT_EQ(RunnerAt(1)->GetSkinIndex(), 1);
}

TEST_F(RunnerTest, ACrowdSharesOneShopSubscription) {
    // A subscription per runner makes every new one scan all the others: a x8 gate on a large
    // squad would stall the frame.
    BuildSquad(1);
    formation->AddRunners(2000);
    EXPECT_EQ(RunnerSkinManager::liveCount(), 2001u);
    EXPECT_EQ(Quillo::ShopManager::onItemSelected.HandlerCount(), 1u);
}

TEST_F(RunnerTest, DeathTapsOnlyWhenVibrationIsAllowed) {
    BuildSquad(3);
    Frames(1);
    engine::LogCapture log;
    VibrationManager::canVibrate = false;
    RunnerAt(0)->Explode();
    EXPECT_EQ(log.Count("Shaking"), 0u);
    VibrationManager::canVibrate = true;
    RunnerAt(0)->Explode();
    EXPECT_EQ(log.Count("Shaking"), 1u);
    VibrationManager::canVibrate = false;
}
