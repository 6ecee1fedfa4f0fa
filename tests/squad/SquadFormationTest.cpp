// Formation: spiral slots, steering toward them, runner creation, count label, finish hand-over.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SquadScene.h"

using namespace squadtest;

namespace {

// A slot index with the two spiral factors it is placed with. The index is zero-based, like the
// child index of the runner that holds the slot.
struct SlotCase {
    int index;
    float angleFactor;
    float radiusFactor;
};

// Works the slot out independently, in double and in the squad's own frame. Index 0 with factors 1
// and 0.3 gives n = 1, an angle of 137.5 degrees and r = 0.3, so about (-0.221, 0, 0.203).
glm::vec3 ExpectedSlot(const SlotCase& c) {
    const double n = c.index + 1;
    const double theta = c.angleFactor * 137.5 * M_PI / 180.0 * n;
    const double r = std::sqrt(n) * c.radiusFactor;
    return glm::vec3(float(r * std::cos(theta)), 0.f, float(r * std::sin(theta)));
}

}  // namespace

class SquadFormationTest : public SquadTest {};

TEST_F(SquadFormationTest, SlotsFollowTheFermatSpiralInTheSquadFrame) {
    const SlotCase cases[] = {
        {0, 1.f, 0.3f}, {1, 1.f, 0.3f}, {2, 1.f, 0.3f},     {9, 1.f, 0.3f},    {99, 1.f, 0.3f},
        {4, 2.f, 0.5f}, {0, 0.5f, 1.f}, {999, 1.f, 0.324f}, {9999, 1.f, 0.2f},
    };
    BuildSquad(1);
    // Moved and turned a quarter, so a slot computed in world axes or from the world origin would
    // miss.
    squad->transform()->SetPosition(glm::vec3(2.f, 0.5f, 40.f));
    squad->transform()->SetEulerAngles(glm::vec3(0.f, 90.f, 0.f));
    for (const SlotCase& c : cases) {
        formation->angleFactor = c.angleFactor;
        formation->radiusFactor = c.radiusFactor;
        const glm::vec3 local = ExpectedSlot(c);
        const glm::vec3 want = squad->transform()->TransformPoint(local);
        const glm::vec3 got = formation->GetFermatPosition(c.index);
        // The tolerance grows with the slot's distance, as float error does: about 0.0011 for
        // index 99, about 0.01 for index 9999.
        const float tol = 1e-4f * (1.f + std::sqrt(float(c.index + 1)));
        EXPECT_NEAR(got.x, want.x, tol) << "slot " << c.index;
        EXPECT_NEAR(got.y, want.y, tol) << "slot " << c.index;
        EXPECT_NEAR(got.z, want.z, tol) << "slot " << c.index;
        // Slot 1 sits radiusFactor from the centre: the centre itself is never a slot.
        EXPECT_NEAR(glm::length(local), c.radiusFactor * std::sqrt(float(c.index + 1)), tol);
    }
}

TEST_F(SquadFormationTest, RadiusGrowsWithTheSquareRootOfTheCount) {
    BuildSquad(1, 10.f, 0.3f);
    EXPECT_FLOAT_EQ(formation->GetSquadRadius(), 0.3f);  // one runner: radiusFactor, not 0
    // Adds to the runner already there: 1 + 99 = 100, and 0.3 * sqrt(100) = 3.
    formation->AddInitialRunners(99);
    EXPECT_FLOAT_EQ(formation->GetSquadRadius(), 3.f);
}

TEST_F(SquadFormationTest, SteeringBlendsTheSlotOffsetIntoTheVelocityAndKeepsTheVerticalOne) {
    BuildSquad(3);
    formation->SetEnabled(false);  // one hand-driven step only
    Frames(1);
    for (int i = 0; i < Count(); ++i) {
        auto* body = RunnerAt(i)->body();
        body->velocity = glm::vec3(1.f, -2.f, 0.5f);
    }
    RunnerAt(1)->transform()->SetPosition(glm::vec3(3.f, 0.f, -1.f));
    formation->FermatSpiralPlacement();
    for (int i = 0; i < Count(); ++i) {
        // Positions can be read after the step, since it changes velocities and no frame runs to
        // move the bodies.
        const glm::vec3 offset = formation->GetFermatPosition(i) - RunnerAt(i)->transform()->position();
        const glm::vec3 v(1.f, -2.f, 0.5f);
        // A tenth of the way from the present velocity to the offset: velocity 1 with an offset of
        // -3 gives 1 + (-3 - 1) * 0.1 = 0.6.
        const glm::vec3 w = v + (offset - v) * 0.1f;
        const glm::vec3 got = RunnerAt(i)->body()->velocity;
        EXPECT_NEAR(got.x, w.x, 1e-5f);
        EXPECT_FLOAT_EQ(got.y, -2.f);
        EXPECT_NEAR(got.z, w.z, 1e-5f);
    }
}

// The formation remembers each child's body between frames; a runner or body replaced in place
// (its memory may well be reused for the new one) must be looked up again, not steered through
// the old entry. In the third case the dead runner's body memory goes to a body elsewhere
// before the new runner takes the dead one's transform memory.
TEST_F(SquadFormationTest, ARunnerOrBodyReplacedInPlaceIsSteeredAsItself) {
    enum class Replace { LastRunner, BodyOfARunner, LastRunnerWithItsBodyReusedElsewhere };
    for (Replace what :
         {Replace::LastRunner, Replace::BodyOfARunner, Replace::LastRunnerWithItsBodyReusedElsewhere}) {
        SCOPED_TRACE(static_cast<int>(what));
        engine::Engine::ResetForTests();
        PrepareRig();
        BuildSquad(3);
        formation->SetEnabled(false);  // hand-driven steps only
        Frames(1);
        // Fills the formation's remembered bodies; without this step there would be no old entry
        // to go stale.
        formation->FermatSpiralPlacement();
        // The child whose entry is put to the test: 1 keeps its runner and changes body, 2 is
        // replaced whole.
        const int i = what == Replace::BodyOfARunner ? 1 : 2;
        engine::Rigidbody* elsewhere = nullptr;
        if (what != Replace::BodyOfARunner) {
            // Read only by the assertion that a sanitizer build leaves out, hence the attribute.
            [[maybe_unused]] engine::Rigidbody* dead = RunnerAt(2)->body();
            engine::DestroyImmediate(RunnerAt(2)->gameObject());
            formation->FermatSpiralPlacement();  // two runners now
            if (what == Replace::LastRunnerWithItsBodyReusedElsewhere) {
                // Made before the replacement runner, so that it takes the freed body block and
                // the new runner's body has to lie somewhere else.
                elsewhere = bubble->AddComponent<engine::Rigidbody>();
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's heap holds freed blocks back
                ASSERT_EQ(elsewhere, dead) << "the arena no longer hands the freed block out first";
#endif
                elsewhere->useGravity = false;
            }
            formation->AddRunners(1);
        } else {
            engine::DestroyImmediate(RunnerAt(1)->gameObject()->GetComponent<engine::Rigidbody>());
            formation->FermatSpiralPlacement();  // a child without a body is passed over
            RunnerAt(1)->gameObject()->AddComponent<engine::Rigidbody>()->useGravity = false;
        }
        ASSERT_EQ(Count(), 3);
        auto* body = RunnerAt(i)->gameObject()->GetComponent<engine::Rigidbody>();
        ASSERT_NE(body, nullptr);
        body->velocity = glm::vec3(1.f, -2.f, 0.5f);
        RunnerAt(i)->transform()->SetPosition(glm::vec3(3.f, 0.f, -1.f));
        formation->FermatSpiralPlacement();
        const glm::vec3 offset = formation->GetFermatPosition(i) - RunnerAt(i)->transform()->position();
        const glm::vec3 v(1.f, -2.f, 0.5f);
        const glm::vec3 w = v + (offset - v) * 0.1f;
        EXPECT_NEAR(body->velocity.x, w.x, 1e-5f);
        EXPECT_FLOAT_EQ(body->velocity.y, -2.f);
        EXPECT_NEAR(body->velocity.z, w.z, 1e-5f);
        if (elsewhere) {
            // An entry still pointing at the reused block would have steered this body instead.
            EXPECT_EQ(elsewhere->velocity, glm::vec3(0.f));
        }
    }
}

TEST_F(SquadFormationTest, RunnersSettleOnTheirSlotsAndCloseTheGapAfterADeath) {
    BuildSquad(20);
    Frames(300);
    for (int i = 0; i < Count(); ++i)
        EXPECT_LT(glm::distance(RunnerAt(i)->transform()->position(), formation->GetFermatPosition(i)),
                  0.05f);
    RunnerAt(5)->Explode();
    ASSERT_EQ(Count(), 19);
    // Five seconds at 60 frames a second: time to close up, and long enough for the dead runner's
    // object, destroyed after 3 s, to go as well.
    Frames(300);
    // The runner that was child 6 now holds slot 5.
    for (int i = 0; i < Count(); ++i)
        EXPECT_LT(glm::distance(RunnerAt(i)->transform()->position(), formation->GetFermatPosition(i)),
                  0.05f);
}

TEST_F(SquadFormationTest, AmountsBelowOneAddNothing) {
    BuildSquad(4);
    // Zero and negatives are ignored by both ways of adding; a gate's negative amount, such as -5
    // for x0 on five, therefore removes nobody.
    for (int amount : {0, -1, -1000}) {
        formation->AddRunners(amount);
        formation->AddInitialRunners(amount);
        EXPECT_EQ(Count(), 4) << amount;
    }
}

TEST_F(SquadFormationTest, NewRunnersAreNamedByIndexCopyTheFirstSkinAndRunOnlyWhenAddedByAGate) {
    BuildSquad(2);
    Frames(1);
    // Only child 0 is changed, so new runners showing skin 2 must have copied it from the first.
    RunnerAt(0)->SetSkin(2);
    formation->AddRunners(3);
    ASSERT_EQ(Count(), 5);
    for (int i = 0; i < Count(); ++i)
        EXPECT_EQ(squad->transform()->GetChild(i)->gameObject()->name, "Runner_" + std::to_string(i));
    // AddRunners starts its newcomers running, State 1; AddInitialRunners below leaves them idle
    // at 0.
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(RunnerAt(i)->GetSkinIndex(), 2);
        auto* skins = RunnerAt(i)->skinManager.Get();
        auto* anim =
            skins->skinsParent->transform()->GetChild(2)->gameObject()->GetComponent<engine::Animator>();
        EXPECT_EQ(anim->GetInteger("State"), 1);
    }
    formation->AddInitialRunners(1);
    auto* idle = RunnerAt(5)
                     ->skinManager->skinsParent->transform()
                     ->GetChild(2)
                     ->gameObject()
                     ->GetComponent<engine::Animator>();
    EXPECT_EQ(idle->GetInteger("State"), 0);
    // New runners are born on the first free slot.
    EXPECT_LT(glm::distance(RunnerAt(5)->transform()->position(), formation->GetFermatPosition(5)), 1e-4f);
}

TEST_F(SquadFormationTest, NamesRepeatAfterADeath) {
    BuildSquad(3);
    Frames(1);
    RunnerAt(0)->Explode();
    // Two children are left, Runner_1 and Runner_2, and the newcomer is named after the count, 2.
    // Names are therefore no unique key.
    formation->AddRunners(1);
    EXPECT_EQ(squad->transform()->GetChild(1)->gameObject()->name, "Runner_2");
    EXPECT_EQ(squad->transform()->GetChild(2)->gameObject()->name, "Runner_2");
}

TEST_F(SquadFormationTest, AnEmptySquadStillGetsRunnersWithTheSavedSkin) {
    // With no first runner to copy, the skin comes from the saved index, which is set before the
    // squad is built.
    engine::PlayerPrefs::SetInt("LastSkin", 1);
    BuildSquad(0);
    formation->AddRunners(2);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(RunnerAt(0)->GetSkinIndex(), 1);
    EXPECT_EQ(RunnerAt(1)->GetSkinIndex(), 1);
}

TEST_F(SquadFormationTest, CountLabelFollowsTheChildCountAndDropsAtOnceOnADeath) {
    BuildSquad(7);
    Frames(1);
    EXPECT_EQ(label->text, "7");
    RunnerAt(3)->Explode();
    Frames(1);  // the dying runner's object still exists for 3 s
    EXPECT_EQ(label->text, "6");
    // Six living plus ten: the dead runner's object still exists but is no longer a child, so it
    // is not counted.
    formation->AddRunners(10);
    Frames(1);
    EXPECT_EQ(label->text, "16");
}

// However much is asked, the squad stops at its maximum, and the label with it; a death makes
// room for exactly one more.
TEST_F(SquadFormationTest, TheSquadGrowsOnlyUpToItsMaximum) {
    BuildSquad(4);
    formation->maxRunners = 10;
    EXPECT_EQ(formation->RoomForRunners(), 6);
    // The amount has to be held against the room left: adding it to the count first, 4 + INT_MAX,
    // would overflow.
    formation->AddRunners(std::numeric_limits<int>::max());
    EXPECT_EQ(Count(), 10);
    EXPECT_EQ(formation->RoomForRunners(), 0);
    formation->AddInitialRunners(3);
    EXPECT_EQ(Count(), 10);
    Frames(1);
    EXPECT_EQ(label->text, "10");
    RunnerAt(2)->Explode();
    // Nine are left, so one of the five asked for fits.
    formation->AddRunners(5);
    EXPECT_EQ(Count(), 10);
    // A maximum lowered below the squad removes nobody.
    formation->maxRunners = 3;
    // 3 - 10 is negative, but the room reads as 0.
    EXPECT_EQ(formation->RoomForRunners(), 0);
    formation->AddRunners(1);
    EXPECT_EQ(Count(), 10);
}

TEST_F(SquadFormationTest, FormationKeepsPlacingOutsideThePlayingState) {
    BuildSquad(5);
    // Guards the premise: in the playing state the test would prove nothing about the others.
    ASSERT_FALSE(Quillo::UIManager::IsGame());
    RunnerAt(4)->transform()->SetPosition(glm::vec3(4.f, 0.f, 4.f));
    Frames(400);
    EXPECT_LT(glm::distance(RunnerAt(4)->transform()->position(), formation->GetFermatPosition(4)), 0.05f);
}

TEST_F(SquadFormationTest, FinishLineHandsTheRunnersToTheBonusAndStopsPlacing) {
    BuildSquad(4);
    Frames(1);
    SquadDetection::OnFinishLineCrossed.Invoke();
    EXPECT_FALSE(bubble->activeSelf());
    EXPECT_TRUE(bonus->enabled());
    EXPECT_FALSE(formation->enabled());
    // Starting from rest and, after the next line, well off its slot, a runner still being placed
    // would pick up speed at once; staying at zero shows that placing has stopped.
    for (int i = 0; i < Count(); ++i) RunnerAt(i)->body()->velocity = glm::vec3(0.f);
    RunnerAt(0)->transform()->SetPosition(glm::vec3(3.f, 0.f, 3.f));
    Frames(1);
    EXPECT_EQ(RunnerAt(0)->body()->velocity, glm::vec3(0.f));
}
