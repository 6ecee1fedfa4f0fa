// Event: identity add/remove, duplicates, lambdas with tokens, and changes to the handler list made
// by handlers while an invocation runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Event.h"

using engine::Event;
using engine::EventConnection;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Checks an event type by registering handlers that each write a line to one shared list, then
// comparing that list with the expected calls in order. Handlers that are methods are identified
// by object and method, lambdas by the token that Connect returns, and both kinds are called in
// the order they were added. The list is a function-local static that outlives each test, so the
// fixture empties it before every test, and the parameterised test empties it again between its
// two invocations.
std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
}

struct Listener {
    std::string name;
    void OnPing(int v) { Heard().push_back(name + ":" + std::to_string(v)); }
    void OnOther(int v) { Heard().push_back(name + "-other:" + std::to_string(v)); }
};

struct BaseListener {
    virtual ~BaseListener() = default;
    std::string name = "base";
    void OnPing(int v) { Heard().push_back(name + ":" + std::to_string(v)); }
    virtual void OnVirtual(int v) { Heard().push_back("base-virtual:" + std::to_string(v)); }
};
// The virtual destructor and the field give this base real size. An empty base could share its
// address with the next one, and the two pointer values would then not differ.
struct Padding {
    virtual ~Padding() = default;
    int pad = 0;
};
// The listener base is not first, so a derived pointer and a base pointer differ in value.
struct DerivedListener : Padding, BaseListener {
    void OnVirtual(int v) override { Heard().push_back("derived-virtual:" + std::to_string(v)); }
};

class EventTest : public ::testing::Test {
  protected:
    void SetUp() override { Heard().clear(); }
};

TEST_F(EventTest, RemoveWorksByObjectAndMethodIdentity) {
    Event<int> e;
    Listener a{"a"}, b{"b"};
    e.Add(&a, &Listener::OnPing);
    e.Add(&b, &Listener::OnPing);
    e.Add(&a, &Listener::OnOther);
    // Matching on the object alone would also drop a's OnOther, and matching on the method alone
    // would also drop b, so both halves of the pair must agree.
    e.Remove(&a, &Listener::OnPing);  // neither b's handler nor a's other method
    e.Invoke(1);
    EXPECT_THAT(Heard(), ElementsAre("b:1", "a-other:1"));
    e.Remove(&a, &Listener::OnPing);  // absent: no effect
    EXPECT_EQ(e.HandlerCount(), 2u);
}

TEST_F(EventTest, AddingTheSamePairTwiceHasNoExtraEffect) {
    Event<int> e;
    Listener a{"a"};
    e.Add(&a, &Listener::OnPing);
    e.Add(&a, &Listener::OnPing);
    e.Invoke(2);
    EXPECT_THAT(Heard(), ElementsAre("a:2"));
    // One Remove is enough after two Adds: the second Add neither stored a second entry nor raised
    // a count that would need a second Remove.
    e.Remove(&a, &Listener::OnPing);
    EXPECT_FALSE(e.HasHandlers());
}

TEST_F(EventTest, BaseMethodThroughDerivedPointerIsOneIdentity) {
    Event<int> e;
    DerivedListener d;
    d.name = "d";
    e.Add(&d, &BaseListener::OnPing);
    e.Add(static_cast<BaseListener*>(&d), &BaseListener::OnPing);  // the same listener
    // A pointer to a virtual method dispatches on the real object, so this handler runs the
    // derived override although it names the base method.
    e.Add(&d, &BaseListener::OnVirtual);
    e.Invoke(3);
    EXPECT_THAT(Heard(), ElementsAre("d:3", "derived-virtual:3"));
    // Added through the derived pointer and removed through the base pointer. This matches only if
    // both forms are reduced to the same address before they are compared.
    e.Remove(static_cast<BaseListener*>(&d), &BaseListener::OnPing);
    e.Remove(&d, &BaseListener::OnVirtual);
    EXPECT_FALSE(e.HasHandlers());
}

TEST_F(EventTest, LambdasAreRemovedByTheirToken) {
    Event<int> e;
    EventConnection first = e.Connect([](int v) { Heard().push_back("first:" + std::to_string(v)); });
    EventConnection second = e.Connect([](int v) { Heard().push_back("second:" + std::to_string(v)); });
    EXPECT_TRUE(first.IsValid());
    EXPECT_NE(first.id(), second.id());
    e.Disconnect(first);
    // A token that was already used and a default-constructed one must both be ignored; neither
    // may take out the second handler.
    e.Disconnect(first);
    e.Disconnect(EventConnection());
    e.Invoke(4);
    EXPECT_THAT(Heard(), ElementsAre("second:4"));
}

TEST_F(EventTest, InvokeWithoutHandlersDoesNothing) {
    Event<int> e;
    e.Invoke(5);
    Event<> bare;
    bare.Invoke();
    EXPECT_THAT(Heard(), IsEmpty());
}

// A handler changes the list while an invocation runs: removed handlers are not called afterwards,
// added ones wait for the next invocation.
struct DuringInvoke {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> second;
};

class EventDuringInvokeTest : public EventTest, public ::testing::WithParamInterface<DuringInvoke> {};

TEST_P(EventDuringInvokeTest, ChangesTakeEffectAsDocumented) {
    const std::string what = GetParam().name;
    Event<int> e;
    Listener a{"a"}, c{"c"};
    // Declared before Connect and captured by reference, because the token exists only once
    // Connect has returned, while the lambda needs it later, during Invoke.
    EventConnection self;
    e.Add(&a, &Listener::OnPing);
    self = e.Connect([&](int v) {
        Heard().push_back("b:" + std::to_string(v));
        if (what == "RemoveSelf") e.Disconnect(self);
        if (what == "RemoveEarlier") e.Remove(&a, &Listener::OnPing);
        if (what == "RemoveLater") e.Remove(&c, &Listener::OnPing);
        if (what == "Add") e.Connect([](int x) { Heard().push_back("new:" + std::to_string(x)); });
        if (what == "Clear") e.Clear();
        // The value check ends the recursion: the nested call arrives with 9 and does not invoke
        // again.
        if (what == "Reenter" && v == 1) e.Invoke(9);
    });
    e.Add(&c, &Listener::OnPing);
    e.Invoke(1);
    EXPECT_THAT(Heard(), ::testing::ElementsAreArray(GetParam().first));
    Heard().clear();
    e.Invoke(2);
    EXPECT_THAT(Heard(), ::testing::ElementsAreArray(GetParam().second));
}

// The first list is what Invoke(1) produces, the second what Invoke(2) produces. In RemoveEarlier,
// a has already run when b removes it, so its absence shows only in the second list. In Reenter,
// the nested Invoke(9) runs a, b and c to the end before the outer call goes on to c:1.
INSTANTIATE_TEST_SUITE_P(
    Changes, EventDuringInvokeTest,
    ::testing::Values(DuringInvoke{"RemoveSelf", {"a:1", "b:1", "c:1"}, {"a:2", "c:2"}},
                      DuringInvoke{"RemoveEarlier", {"a:1", "b:1", "c:1"}, {"b:2", "c:2"}},
                      DuringInvoke{"RemoveLater", {"a:1", "b:1"}, {"a:2", "b:2"}},
                      DuringInvoke{"Add", {"a:1", "b:1", "c:1"}, {"a:2", "b:2", "c:2", "new:2"}},
                      DuringInvoke{"Clear", {"a:1", "b:1"}, {}},
                      DuringInvoke{
                          "Reenter", {"a:1", "b:1", "a:9", "b:9", "c:9", "c:1"}, {"a:2", "b:2", "c:2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventTest, CopiesAreIndependent) {
    Event<int> original;
    Listener a{"a"};
    original.Add(&a, &Listener::OnPing);
    Event<int> copy = original;
    // Removing from the copy must leave the original's list alone, so 6 is heard through the
    // original and 7 by nobody.
    copy.Remove(&a, &Listener::OnPing);
    original.Invoke(6);
    copy.Invoke(7);
    EXPECT_THAT(Heard(), ElementsAre("a:6"));
}

TEST_F(EventTest, HandlersQueuedBehindOneThatDestroysTheEventAreNotCalled) {
    auto* e = new Event<int>();
    Listener late{"late"};
    e->Connect([&e](int) {
        Heard().push_back("destroyer");
        delete e;
        e = nullptr;
    });
    // Added second, so it is still waiting for its turn when the first handler deletes the event.
    e->Add(&late, &Listener::OnPing);
    e->Invoke(8);
    EXPECT_THAT(Heard(), ElementsAre("destroyer"));
}

}  // namespace
