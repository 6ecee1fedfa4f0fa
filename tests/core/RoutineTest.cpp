// Routines: first step at once, each kind of wait in game and real time, awaiting other routines,
// stopping, and owners that go inactive or away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreProbe.h"
#include "platform/core/Log.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Gives each test an active object with one Probe to start routines on, created once the base
// fixture is set up. No frame has been ticked by then, so a routine started straight away logs
// frame 0.
class RoutineTest : public coretest::CoreTest {
  protected:
    Component* owner = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        owner = GameObject::Create("owner")->AddComponent<coretest::Probe>("O");
    }
};

// Appends frame numbers at each resumption, so tests read when a step ran.
Routine Steps(std::vector<int>* out, int steps) {
    // A run of n steps leaves n + 1 entries: Steps(&v, 2) started in frame 1 writes 1, 2 and -3. A
    // routine stopped early leaves no negative entry. The vector is held by pointer and must
    // outlive the routine.
    for (int i = 0; i < steps; ++i) {
        out->push_back(Time::frameCount);
        co_await Wait::NextFrame();
    }
    out->push_back(-Time::frameCount);  // negative: the end
}

// The spec is taken by value so that it lives in the coroutine's own frame; a reference to the
// caller's temporary would dangle after the first suspension.
Routine WaitThen(std::vector<int>* out, WaitSpec wait) {
    co_await std::move(wait);
    out->push_back(Time::frameCount);
}

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOneStepPerFrame) {
    std::vector<int> frames;
    // Moves the frame count to 1, so that the first entry shows the step ran in the current frame
    // and not merely at a default of 0.
    Tick();
    RoutineHandle h = owner->StartCoroutine(Steps(&frames, 2));
    EXPECT_THAT(frames, ElementsAre(1));
    EXPECT_TRUE(RoutineScheduler::IsRunning(h));
    Tick();
    EXPECT_THAT(frames, ElementsAre(1, 2));
    Tick();
    // The third resumption finds the loop finished, so it writes the end mark and completes in the
    // same step, which is why the handle stops running in this frame.
    EXPECT_THAT(frames, ElementsAre(1, 2, -3));
    EXPECT_FALSE(RoutineScheduler::IsRunning(h));
}

TEST_F(RoutineTest, StartedFromUpdateResumesOnTheNextFrameNotThisOne) {
    std::vector<int> frames;
    auto* p = static_cast<coretest::Probe*>(owner);
    p->onUpdate = [&frames](coretest::Probe* self) {
        self->onUpdate = nullptr;
        self->StartCoroutine(Steps(&frames, 1));
    };
    Tick();
    Tick();
    // Update runs in frame 1 and starts the routine there; its second step belongs to frame 2.
    // Resuming within the same frame would give 1, -1.
    EXPECT_THAT(frames, ElementsAre(1, -2));
}

struct WaitCase {
    const char* name;
    // A plain function pointer, so only lambdas without captures fit; the test calls it to get a
    // new spec for its run.
    WaitSpec (*make)();
    float timeScale;
    int resumesAt;  // frame number at 60 fps, 0 for "not within 300 frames"
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ResumesOnTheExpectedFrame) {
    const WaitCase c = GetParam();
    Time::timeScale = c.timeScale;
    std::vector<int> frames;
    owner->StartCoroutine(WaitThen(&frames, c.make()));
    // Stops at the first recorded frame. A wait that is never due uses up all 300 ticks, five
    // seconds at 60 fps.
    for (int i = 0; i < 300 && frames.empty(); ++i) Tick();
    if (c.resumesAt == 0) {
        EXPECT_TRUE(frames.empty());
    } else {
        EXPECT_THAT(frames, ElementsAre(c.resumesAt));
    }
}

// The routine starts in frame 0, so resumesAt is also the number of ticks needed. Half a second is
// 30 frames at 60 fps; at double speed each frame counts for 1/30 s of game time, so 15 are
// enough, while real time still takes 30. Even a zero wait or a condition that already holds costs
// one frame.
INSTANTIATE_TEST_SUITE_P(
    Waits, RoutineWaitTest,
    ::testing::Values(
        WaitCase{"NextFrame", [] { return Wait::NextFrame(); }, 1.f, 1},
        WaitCase{"NextFrameUnderPause", [] { return Wait::NextFrame(); }, 0.f, 1},
        WaitCase{"HalfSecond", [] { return Wait::Seconds(0.5); }, 1.f, 30},
        WaitCase{"HalfSecondAtDoubleSpeed", [] { return Wait::Seconds(0.5); }, 2.f, 15},
        WaitCase{"HalfSecondUnderPause", [] { return Wait::Seconds(0.5); }, 0.f, 0},
        WaitCase{"RealtimeUnderPause", [] { return Wait::SecondsRealtime(0.5); }, 0.f, 30},
        WaitCase{"RealtimeAtDoubleSpeed", [] { return Wait::SecondsRealtime(0.5); }, 2.f, 30},
        WaitCase{"ShorterThanAFrame", [] { return Wait::Seconds(0.001); }, 1.f, 1},
        WaitCase{"Zero", [] { return Wait::Seconds(0.0); }, 1.f, 1},
        WaitCase{"RealtimeShorterThanAFrame", [] { return Wait::SecondsRealtime(0.001); }, 1.f, 1},
        WaitCase{"UntilAlreadyTrue", [] { return Wait::Until([] { return true; }); }, 1.f, 1},
        WaitCase{"UntilFifthFrame", [] { return Wait::Until([] { return Time::frameCount >= 5; }); }, 1.f, 5},
        WaitCase{"WhileBeforeFourthFrame", [] { return Wait::While([] { return Time::frameCount < 4; }); },
                 1.f, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// With frames at 0 the body never reaches a co_await and runs from start to end in one go.
Routine Child(std::vector<std::string>* log, int frames) {
    log->push_back("child begins " + std::to_string(Time::frameCount));
    for (int i = 0; i < frames; ++i) co_await Wait::NextFrame();
    log->push_back("child ends " + std::to_string(Time::frameCount));
}

Routine Parent(std::vector<std::string>* log, int childFrames) {
    log->push_back("parent begins " + std::to_string(Time::frameCount));
    co_await Child(log, childFrames);
    log->push_back("parent resumes " + std::to_string(Time::frameCount));
}

TEST_F(RoutineTest, AwaitingAChildRoutineContinuesInTheFrameItEnds) {
    std::vector<std::string> log;
    owner->StartCoroutine(Parent(&log, 2));
    for (int i = 0; i < 4; ++i) Tick();
    // The child resumes in frames 1 and 2 and ends in the latter; the parent must go on in frame 2
    // as well, not lose a frame and resume in 3.
    EXPECT_THAT(log, ElementsAre("parent begins 0", "child begins 0", "child ends 2", "parent resumes 2"));
}

TEST_F(RoutineTest, AwaitingAChildThatEndsAtOnceDoesNotSuspend) {
    std::vector<std::string> log;
    owner->StartCoroutine(Parent(&log, 0));
    // No Tick is called, so all four entries have to be written inside StartCoroutine.
    EXPECT_THAT(log, ElementsAre("parent begins 0", "child begins 0", "child ends 0", "parent resumes 0"));
}

Routine AwaitHandle(std::vector<std::string>* log, RoutineHandle* other) {
    // This wait gives the test time to fill in *other when the awaited routine is started second.
    // Reading the handle in the first step would find it still empty in that order.
    co_await Wait::NextFrame();
    co_await *other;
    log->push_back("waiter resumes " + std::to_string(Time::frameCount));
}

// Whether the awaited routine was started before or after the waiter must not change the frame.
class RoutineAwaitHandleTest : public RoutineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RoutineAwaitHandleTest, AwaitingAStartedHandleContinuesInTheFrameItEnds) {
    std::vector<std::string> log;
    RoutineHandle awaited;
    const bool awaitedFirst = GetParam();
    if (awaitedFirst) awaited = owner->StartCoroutine(Child(&log, 3));
    owner->StartCoroutine(AwaitHandle(&log, &awaited));
    if (!awaitedFirst) awaited = owner->StartCoroutine(Child(&log, 3));
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_THAT(log, ElementsAre("child begins 0", "child ends 3", "waiter resumes 3"));
}

INSTANTIATE_TEST_SUITE_P(Orders, RoutineAwaitHandleTest, ::testing::Bool());

TEST_F(RoutineTest, StoppingAParentStopsTheChildItAwaits) {
    std::vector<std::string> log;
    RoutineHandle parent = owner->StartCoroutine(Parent(&log, 5));
    Tick();
    owner->StopCoroutine(parent);
    // Checked before any further Tick: the stop takes effect at once, for the child as well as the
    // parent. The 8 ticks that follow would take the child past its end in frame 5 if it were
    // still alive.
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
    for (int i = 0; i < 8; ++i) Tick();
    EXPECT_THAT(log, ElementsAre("parent begins 0", "child begins 0"));
}

TEST_F(RoutineTest, StopCoroutineAndStopAll) {
    std::vector<int> a, b, c;
    RoutineHandle ha = owner->StartCoroutine(Steps(&a, 10));
    owner->StartCoroutine(Steps(&b, 10));
    Component* other = GameObject::Create("other")->AddComponent<coretest::Probe>("X");
    other->StartCoroutine(Steps(&c, 10));
    Tick();
    owner->StopCoroutine(ha);
    // Stopping a routine twice, or stopping a default handle, must do nothing, and in particular
    // must not hit the owner's other routine.
    owner->StopCoroutine(ha);
    owner->StopCoroutine(RoutineHandle{});
    Tick();
    // Each count is the step inside StartCoroutine plus one per tick survived: a has 1 + 1, b has
    // 1 + 2, and c, never stopped, reaches 1 + 3 at the end.
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(b.size(), 3u);
    owner->StopAllCoroutines();
    Tick();
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(c.size(), 4u) << "another owner's routine was stopped";
}

Routine StopsItself(std::vector<int>* out, RoutineHandle* self) {
    out->push_back(1);
    // The first step runs before StartCoroutine has returned, so *self is not assigned until after
    // this wait.
    co_await Wait::NextFrame();
    RoutineScheduler::Stop(*self);
    out->push_back(2);  // the current step still runs to its next wait
    co_await Wait::NextFrame();
    out->push_back(3);
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextWait) {
    std::vector<int> out;
    RoutineHandle h;
    h = owner->StartCoroutine(StopsItself(&out, &h));
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_THAT(out, ElementsAre(1, 2));
}

// Ways an owner can go away or stop taking part. Disable is the only one that leaves its routines
// running.
enum class OwnerLoss { Deactivate, DeactivateParent, Disable, Destroy, DestroyImmediate, DestroyComponent };

class RoutineOwnerTest : public RoutineTest, public ::testing::WithParamInterface<OwnerLoss> {};

TEST_P(RoutineOwnerTest, RoutinesEndWithTheirOwnersObject) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* go = GameObject::Create("go", parent->transform());
    // Held by Ref because some cases destroy the component; the test below on holder then reads
    // false, where a raw pointer would dangle.
    Ref<Component> holder = go->AddComponent<coretest::Probe>("H");
    std::vector<int> frames;
    holder->StartCoroutine(Steps(&frames, 100));
    Tick();
    ASSERT_EQ(frames.size(), 2u);
    switch (GetParam()) {
        case OwnerLoss::Deactivate:
            go->SetActive(false);
            break;
        case OwnerLoss::DeactivateParent:
            parent->SetActive(false);
            break;
        case OwnerLoss::Disable:
            holder->SetEnabled(false);
            break;
        case OwnerLoss::Destroy:
            Destroy(go);
            break;
        case OwnerLoss::DestroyImmediate:
            DestroyImmediate(go);
            break;
        case OwnerLoss::DestroyComponent:
            DestroyImmediate(holder.Get());
            break;
    }
    Tick();
    go = nullptr;
    // Everything that still exists is switched on again, so a routine that was only paused would
    // show up as extra entries during the five ticks. From here the object is reached through
    // holder, since go may have been destroyed.
    parent->SetActive(true);
    if (holder) holder->gameObject()->SetActive(true);
    for (int i = 0; i < 5; ++i) Tick();
    switch (GetParam()) {
        case OwnerLoss::Disable:  // a disabled component's routines go on
            // Two entries before the loss, one from the tick after it and five from the last loop.
            EXPECT_EQ(frames.size(), 8u);
            break;
        case OwnerLoss::Destroy:  // still there for the rest of the frame it was destroyed in
            // Destroy is deferred, so the tick after the call still resumes the routine once: 2 +
            // 1 = 3. DestroyImmediate leaves it at 2.
            EXPECT_EQ(frames.size(), 3u);
            break;
        default:
            EXPECT_EQ(frames.size(), 2u) << "resumed after its owner went";
            break;
    }
    // The disabled owner's routine has 100 steps and is still under way here, so a count of zero
    // is expected only for the other cases.
    if (GetParam() != OwnerLoss::Disable) {
        EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Losses, RoutineOwnerTest,
                         ::testing::Values(OwnerLoss::Deactivate, OwnerLoss::DeactivateParent,
                                           OwnerLoss::Disable, OwnerLoss::Destroy,
                                           OwnerLoss::DestroyImmediate, OwnerLoss::DestroyComponent));

Routine DeactivatesOwnObject(Component* self, std::vector<int>* out, bool destroy) {
    co_await Wait::NextFrame();
    out->push_back(1);
    if (destroy)
        DestroyImmediate(self->gameObject());
    else
        self->gameObject()->SetActive(false);
    // The step runs on to its next wait even though its owner is gone. After a destroy, self must
    // not be touched any more; out belongs to the test and stays valid.
    out->push_back(2);
    co_await Wait::NextFrame();
    out->push_back(3);
}

class RoutineSelfEndTest : public RoutineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RoutineSelfEndTest, RoutineThatEndsItsOwnObjectMidStepIsNeverResumed) {
    std::vector<int> out;
    GameObject* go = GameObject::Create("self");
    Component* c = go->AddComponent<coretest::Probe>("S");
    c->StartCoroutine(DeactivatesOwnObject(c, &out, GetParam()));
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_THAT(out, ElementsAre(1, 2));
    if (!GetParam()) {
        // Only the deactivated object still exists to be switched on again, and doing so must not
        // revive the routine.
        go->SetActive(true);
        for (int i = 0; i < 3; ++i) Tick();
        EXPECT_THAT(out, ElementsAre(1, 2));
    }
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DeactivateOrDestroy, RoutineSelfEndTest, ::testing::Bool());

TEST_F(RoutineTest, StartOnAnInactiveObjectIsRefusedWithAWarning) {
    GameObject* go = GameObject::Create("off");
    Component* c = go->AddComponent<coretest::Probe>("Off");
    go->SetActive(false);
    std::vector<int> out;
    // The capture has to exist before the routine is started, or the warning would be logged
    // unseen.
    LogCapture capture;
    RoutineHandle h = c->StartCoroutine(Steps(&out, 1));
    EXPECT_FALSE(h.IsValid());
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(capture.Contains("inactive"));
}

Routine StartsChildAfterDeactivating(Component* self, std::vector<std::string>* log) {
    self->gameObject()->SetActive(false);
    // The owner was active when the routine started, so the start itself is accepted. By the time
    // the child is awaited the owner is inactive: the child must not run even its first step, and
    // the line after the await is never reached.
    co_await Child(log, 1);
    log->push_back("after");
}

TEST_F(RoutineTest, ChildAwaitedByARoutineWhoseOwnerWentInactiveDoesNotRun) {
    std::vector<std::string> log;
    owner->StartCoroutine(StartsChildAfterDeactivating(owner, &log));
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(RoutineScheduler::RunningCount(), 0u);
}

}  // namespace
