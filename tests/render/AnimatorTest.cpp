// Animator parameters and its clock.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Animator.h"

using namespace engine;

namespace {

// Puts one Animator on a Runner object and drives it in two ways: integer parameters written
// directly, and a clock moved on by running engine frames. SetUp calls the base fixture first,
// because the object has to be created in an engine that is already set up. Each test then starts
// with no parameters stored and the clock at zero.
class AnimatorTest : public EngineTest {
  protected:
    Animator* anim = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        anim = GameObject::Create("Runner")->AddComponent<Animator>();
    }
};

TEST_F(AnimatorTest, IntegersStoreAnyNameSilently) {
    LogCapture log;
    // Reading a name that was never set gives 0 and does not create it, so HasParameter stays
    // false.
    EXPECT_EQ(anim->GetInteger("State"), 0);
    EXPECT_FALSE(anim->HasParameter("State"));
    anim->SetInteger("State", 1);
    anim->SetInteger("Other", -7);
    anim->SetInteger("State", 3);
    EXPECT_EQ(anim->GetInteger("State"), 3);
    EXPECT_EQ(anim->GetInteger("Other"), -7);
    EXPECT_TRUE(anim->HasParameter("Other"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AnimatorTest, ClockRunsOnGameTimeOnlyWhileEnabled) {
    Frames(30, 0.01f);
    EXPECT_NEAR(anim->time(), 0.3f, 1e-4f);
    Time::timeScale = 0.f;
    Frames(10, 0.01f);
    EXPECT_NEAR(anim->time(), 0.3f, 1e-4f);
    Time::timeScale = 1.f;
    // Speed multiplies the step: 10 frames of 0.01 s at speed 2 add 0.2, taking the clock from 0.3
    // to 0.5.
    anim->speed = 2.f;
    Frames(10, 0.01f);
    EXPECT_NEAR(anim->time(), 0.5f, 1e-4f);
    anim->SetEnabled(false);
    Frames(10, 0.01f);
    EXPECT_NEAR(anim->time(), 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, StateTimeRestartsOnlyWhenAValueChanges) {
    anim->SetInteger("State", 1);
    Frames(10, 0.01f);
    EXPECT_NEAR(anim->stateTime(), 0.1f, 1e-4f);
    anim->SetInteger("State", 1);
    EXPECT_NEAR(anim->stateTime(), 0.1f, 1e-4f);
    anim->SetInteger("State", 2);
    EXPECT_EQ(anim->stateTime(), 0.f);
    EXPECT_NEAR(anim->time(), 0.1f, 1e-4f);
}

}  // namespace
