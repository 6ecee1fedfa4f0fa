// Delayed calls by name: game time, cancelling, IsInvoking, and calls that cancel each other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreProbe.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Schedules named calls on a component and ticks the engine by hand at 1/60 s a frame, then
// compares what ran, and on which frame, with the expected list. Callbacks write to the shared ran
// list, mostly through Note, which stamps the frame number. That stamp turns a delay into a
// checkable frame: 0.1 s is 6 ticks.
class InvokeTest : public coretest::CoreTest {
  protected:
    Component* owner = nullptr;
    std::vector<std::string> ran;
    void SetUp() override {
        CoreTest::SetUp();
        owner = GameObject::Create("owner")->AddComponent<coretest::Probe>("O");
    }
    std::function<void()> Note(std::string what) {
        // The frame number is read when the call runs, not when Note is called, and the text is
        // captured by value so it outlives this function.
        return [this, what] { ran.push_back(what + "@" + std::to_string(Time::frameCount)); };
    }
};

TEST_F(InvokeTest, RunsOnceAfterGameTime) {
    owner->Invoke("Go", 0.5f, Note("go"));
    EXPECT_TRUE(owner->IsInvoking("Go"));
    EXPECT_FALSE(owner->IsInvoking("Other"));
    for (int i = 0; i < 40; ++i) Tick();
    // 0.5 s at 60 frames a second is 30 ticks. The ten further ticks would show a second run.
    EXPECT_THAT(ran, ElementsAre("go@30"));
    EXPECT_FALSE(owner->IsInvoking("Go"));
}

TEST_F(InvokeTest, StandsStillUnderTimeScaleZero) {
    owner->Invoke("Go", 0.1f, Note("go"));
    Time::timeScale = 0.f;
    for (int i = 0; i < 100; ++i) Tick();
    EXPECT_TRUE(ran.empty());
    Time::timeScale = 1.f;
    for (int i = 0; i < 7; ++i) Tick();
    // The 100 frozen frames raise the frame count but use up none of the delay, so the 0.1 s
    // starts counting afterwards: 100 + 6 = 106.
    EXPECT_THAT(ran, ElementsAre("go@106"));
}

TEST_F(InvokeTest, ZeroDelayRunsOnTheNextFrame) {
    owner->Invoke("Now", 0.f, Note("now"));
    EXPECT_TRUE(ran.empty());
    Tick();
    EXPECT_THAT(ran, ElementsAre("now@1"));
}

TEST_F(InvokeTest, CancelledCallsNeverRun) {
    owner->Invoke("A", 0.2f, Note("a"));
    owner->Invoke("B", 0.2f, Note("b"));
    owner->Invoke("C", 0.2f, Note("c"));
    Component* other = GameObject::Create("other")->AddComponent<coretest::Probe>("X");
    other->Invoke("A", 0.2f, Note("otherA"));
    owner->CancelInvoke("A");
    EXPECT_FALSE(owner->IsInvoking("A"));
    EXPECT_TRUE(other->IsInvoking("A"));
    Tick();
    // Without a name it drops every call still pending on this owner, while the other component's
    // call survives and runs at 0.2 s, frame 12.
    owner->CancelInvoke();
    EXPECT_FALSE(owner->IsInvoking("B"));
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_THAT(ran, ElementsAre("otherA@12"));
}

TEST_F(InvokeTest, EarlierCallCancelsOneDueInTheSameFrame) {
    owner->Invoke("First", 0.1f, [this] {
        ran.push_back("first");
        // Both calls are due in this very frame, so the pass must check that a call is still
        // wanted just before running it.
        owner->CancelInvoke("Second");
    });
    owner->Invoke("Second", 0.1f, Note("second"));
    owner->Invoke("Third", 0.1f, Note("third"));
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_THAT(ran, ElementsAre("first", "third@6"));
}

TEST_F(InvokeTest, DueCallsRunByDueTimeThenByOrder) {
    owner->Invoke("Late", 0.05f, Note("late"));
    owner->Invoke("Early", 0.04f, Note("early"));
    owner->Invoke("Twin", 0.04f, Note("twin"));
    Time::timeScale = 0.f;
    Tick();
    // One frame now covers 10/60 s, about 0.167 s, which is past the longest delay of 0.05 s.
    // Early and Twin share a due time, so the order of scheduling decides between them.
    Time::timeScale = 10.f;  // all three fall due in one frame
    Tick();
    EXPECT_THAT(ran, ElementsAre("early@2", "twin@2", "late@2"));
}

TEST_F(InvokeTest, CallScheduledFromACallRunsLaterNotInTheSamePass) {
    owner->Invoke("Outer", 0.f, [this] {
        ran.push_back("outer@" + std::to_string(Time::frameCount));
        // Due at once, yet held over to the next frame. If the same pass picked it up, a call that
        // reschedules itself with no delay would keep that pass from ending.
        owner->Invoke("Inner", 0.f, Note("inner"));
    });
    Tick();
    Tick();
    EXPECT_THAT(ran, ElementsAre("outer@1", "inner@2"));
}

TEST_F(InvokeTest, CallsDieWithTheirOwner) {
    owner->Invoke("Go", 0.1f, Note("go"));
    DestroyImmediate(owner->gameObject());
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_TRUE(ran.empty());
}

TEST_F(InvokeTest, CallThatDestroysTheNextCallsOwnerStopsIt) {
    Component* victim = GameObject::Create("victim")->AddComponent<coretest::Probe>("V");
    // Scheduled first, so it runs first and destroys the owner of a call that is due in the same
    // pass. It records nothing itself, so an empty list means the victim's call was dropped.
    owner->Invoke("Kill", 0.1f, [victim] { DestroyImmediate(victim->gameObject()); });
    victim->Invoke("Go", 0.1f, Note("victim"));
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_TRUE(ran.empty());
}

}  // namespace

// Hooks stay for the process, so these act only while the test's list is set.
std::vector<std::string>* hookLog = nullptr;

TEST_F(InvokeTest, HookAddedByAHookRunsInTheSamePass) {
    hookLog = &ran;
    static bool added = false;
    Engine::AddHook(Engine::Phase::EndOfFrame, [] {
        if (!hookLog) return;
        hookLog->push_back("outer");
        // Later frames stop here. Otherwise each tick would add another 64 hooks and "inner" would
        // be logged more than once a frame.
        if (added) return;
        added = true;
        // Enough new hooks to make the list move its storage while the outer one runs.
        for (int i = 0; i < 64; ++i)
            Engine::AddHook(Engine::Phase::EndOfFrame, [i] {
                // Just the last of the 64 logs, so "inner" shows that the pass reached the end of
                // the grown list.
                if (hookLog && i == 63) hookLog->push_back("inner");
            });
    });
    Tick();
    Tick();
    // The hooks stay registered after this test, while the list they point to goes away with the
    // fixture.
    hookLog = nullptr;
    EXPECT_THAT(ran, ElementsAre("outer", "inner", "outer", "inner"));
}
