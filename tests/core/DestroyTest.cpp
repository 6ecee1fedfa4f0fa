// Destruction: when Refs go null, delayed destroys in game time, destroying from inside other
// objects' callbacks and from inside the victim's own, hierarchies, and slot reuse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreProbe.h"
#include "platform/core/SceneManager.h"

using namespace engine;
using coretest::Probe;
using coretest::Take;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Tests here script destruction through Probe hooks, advance frames with Tick() and compare the
// call log with the state of the Refs. CoreTest empties that log around each test, and Take()
// empties it again after the setup, so an expected list holds just the calls made since then. Raw
// pointers may dangle once their object is destroyed, so a test that asks whether something is
// still alive asks a Ref.
class DestroyTest : public coretest::CoreTest {};

// The victim is created first, so it updates before the killer. Destroy() in the killer's Update
// only queues the victim: it still gets its LateUpdate, and OnDisable and OnDestroy come after
// every LateUpdate of that frame.
TEST_F(DestroyTest, RefsGoNullAtEndOfFrameNotBefore) {
    GameObject* victim = GameObject::Create("victim");
    Probe* part = victim->AddComponent<Probe>("V");
    Ref<GameObject> ref(victim);
    Ref<Probe> partRef(part);
    Ref<Transform> transformRef(victim->transform());
    Probe* killer = GameObject::Create("killer")->AddComponent<Probe>("K");
    Tick();
    Take();
    killer->onUpdate = [victim](Probe*) { Destroy(victim); };
    killer->onLateUpdate = [ref, partRef](Probe*) {
        EXPECT_TRUE(ref);
        EXPECT_TRUE(partRef);
    };
    Tick();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(partRef);
    EXPECT_FALSE(transformRef);
    EXPECT_THAT(Take(), ElementsAre("V.Update", "K.Update", "V.LateUpdate", "K.LateUpdate", "V.OnDisable",
                                    "V.OnDestroy"));
}

// No frame runs here, so the teardown calls must come from inside DestroyImmediate() itself, and
// even for a component that never reached Start.
TEST_F(DestroyTest, DestroyImmediateNullsAtOnce) {
    GameObject* go = GameObject::Create("go");
    Ref<Probe> part = go->AddComponent<Probe>("P");
    Ref<GameObject> ref(go);
    Take();
    DestroyImmediate(go);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(part);
    EXPECT_THAT(Take(), ElementsAre("P.OnDisable", "P.OnDestroy"));
    EXPECT_EQ(World::ObjectCount(), 0u);
}

struct DelayCase {
    float seconds;
    float timeScale;
    // The object must be gone after one more frame than this.
    int aliveAfter;  // frames at 60 fps the object is still there
};

// Adds just WithParamInterface, because CoreTest already brings in the gtest base class that
// TestWithParam would inherit a second time.
class DestroyDelayTest : public coretest::CoreTest, public ::testing::WithParamInterface<DelayCase> {};

// The delay is counted in scaled time. At 60 fps and scale 2 a frame is worth 1/30 s, so 0.5 s
// takes 15 frames: alive after 14, gone after the next.
TEST_P(DestroyDelayTest, DelayedDestroyCountsGameTime) {
    const DelayCase c = GetParam();
    Ref<GameObject> ref(GameObject::Create("go"));
    Time::timeScale = c.timeScale;
    Destroy(ref.Get(), c.seconds);
    for (int i = 0; i < c.aliveAfter; ++i) Tick();
    EXPECT_TRUE(ref) << "gone too early";
    Tick();
    EXPECT_FALSE(ref) << "still alive one frame after its time";
}

// The last case has a delay of exactly one frame and expects the object gone after that frame, so
// reaching the due time is enough.
INSTANTIATE_TEST_SUITE_P(Delays, DestroyDelayTest,
                         ::testing::Values(DelayCase{0.5f, 1.f, 29}, DelayCase{0.5f, 2.f, 14},
                                           DelayCase{0.5f, 0.5f, 59}, DelayCase{0.001f, 1.f, 0},
                                           DelayCase{1.f / 60.f, 1.f, 0}));

// The 200 frames would cover over three seconds at normal speed, yet use up none of the 0.1 s.
// Once time runs again, six frames of 1/60 s complete the delay.
TEST_F(DestroyTest, DelayedDestroyStandsStillUnderTimeScaleZero) {
    Ref<GameObject> ref(GameObject::Create("go"));
    Destroy(ref.Get(), 0.1f);
    Time::timeScale = 0.f;
    for (int i = 0; i < 200; ++i) Tick();
    EXPECT_TRUE(ref);
    Time::timeScale = 1.f;
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_FALSE(ref);
}

// A killer destroys a victim from its Update; the victim sits before or after it in update order.
struct KillCase {
    const char* name;
    bool immediate;
    // Creation order sets update order, so this picks which of the two is created first.
    bool victimFirst;
    // False only for an immediate destroy of a victim whose turn is still to come; a victim ahead
    // of the killer has already updated, and a deferred one lives until the end of the frame.
    bool victimUpdatesThisFrame;
};

class DestroyDuringUpdateTest : public coretest::CoreTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(DestroyDuringUpdateTest, VictimUpdatesThisFrameOnlyIfNotDestroyedImmediately) {
    const KillCase c = GetParam();
    Probe* victim = nullptr;
    Probe* killer = nullptr;
    if (c.victimFirst) victim = GameObject::Create("v")->AddComponent<Probe>("V");
    killer = GameObject::Create("k")->AddComponent<Probe>("K");
    if (!c.victimFirst) victim = GameObject::Create("v")->AddComponent<Probe>("V");
    Tick();
    Take();
    GameObject* target = victim->gameObject();
    killer->onUpdate = [target, c](Probe* self) {
        // Disarms the hook so that the next frame does not destroy the dead target again. Clearing
        // it while it runs works because Probe::Record calls a copy, which keeps the captured
        // target alive.
        self->onUpdate = nullptr;
        if (c.immediate)
            DestroyImmediate(target);
        else
            Destroy(target);
    };
    Tick();
    std::vector<std::string> calls = Take();
    const bool updated = std::find(calls.begin(), calls.end(), "V.Update") != calls.end();
    EXPECT_EQ(updated, c.victimUpdatesThisFrame);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "V.OnDestroy"), 1);
    Tick();
    // A further frame shows that the victim gets no more calls and the killer carries on
    // undisturbed.
    EXPECT_THAT(Take(), ElementsAre("K.Update", "K.LateUpdate"));
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyDuringUpdateTest,
                         ::testing::Values(KillCase{"DeferredVictimAfter", false, false, true},
                                           KillCase{"DeferredVictimBefore", false, true, true},
                                           KillCase{"ImmediateVictimAfter", true, false, false},
                                           KillCase{"ImmediateVictimBefore", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DestroyTest, DestroyingAParentDestroysItsWholeSubtree) {
    GameObject* root = GameObject::Create("root");
    GameObject* kid = GameObject::Create("kid", root->transform());
    GameObject* grandKid = GameObject::Create("grandKid", kid->transform());
    GameObject* sibling = GameObject::Create("sibling");
    Ref<Probe> kidPart = kid->AddComponent<Probe>("K");
    Ref<Probe> grandPart = grandKid->AddComponent<Probe>("G");
    Ref<GameObject> grandRef(grandKid);
    Take();
    Destroy(root);
    Tick();
    EXPECT_FALSE(kidPart);
    EXPECT_FALSE(grandPart);
    EXPECT_FALSE(grandRef);
    // Only the sibling is left. Its transform is not counted, so the count is of game objects
    // alone.
    EXPECT_EQ(World::ObjectCount(), 1u);
    EXPECT_EQ(sibling->transform()->childCount(), 0);
}

TEST_F(DestroyTest, DestroyingAChildDropsItFromItsParentAtEndOfFrame) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject* b = GameObject::Create("b", root->transform());
    Destroy(a);
    // A queued child stays in its parent's list until the frame ends, so code that walks the
    // children in the meantime still meets it.
    EXPECT_EQ(root->transform()->childCount(), 2);
    Tick();
    ASSERT_EQ(root->transform()->childCount(), 1);
    EXPECT_EQ(root->transform()->GetChild(0), b->transform());
    DestroyImmediate(b);
    EXPECT_EQ(root->transform()->childCount(), 0);
}

// Destroying a component leaves its object and the other components in place. It was queued before
// the frame began, so A still gets a full Update and LateUpdate before its teardown.
TEST_F(DestroyTest, DestroyingAComponentLeavesItsObject) {
    GameObject* go = GameObject::Create("go");
    Ref<Probe> a = go->AddComponent<Probe>("A");
    Ref<Probe> b = go->AddComponent<Probe>("B");
    Tick();
    Take();
    Destroy(a.Get());
    EXPECT_TRUE(a);
    Tick();
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(go->GetComponent<Probe>(), b.Get());
    EXPECT_THAT(Take(), ElementsAre("A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate", "A.OnDisable",
                                    "A.OnDestroy"));
}

// A Ref that went by slot index alone would come back to life here, pointing at whatever new
// object took over the slot.
TEST_F(DestroyTest, StaleRefNeverResurrectsThroughSlotReuse) {
    GameObject* first = GameObject::Create("first");
    Ref<GameObject> stale(first);
    const uint32_t slot = first->handleIndex();
    DestroyImmediate(first);
    bool reused = false;
    for (int i = 0; i < 64 && !reused; ++i) {
        GameObject* go = GameObject::Create("again");
        // The freed slot may go to the new object or to its transform, as both have handles. The
        // objects made in this loop are kept, so each round has to take other slots.
        reused = go->handleIndex() == slot || go->transform()->handleIndex() == slot;
    }
    // Without a reused slot the checks below would pass without testing anything.
    ASSERT_TRUE(reused) << "the test must land a new object in the freed slot";
    EXPECT_FALSE(stale);
    EXPECT_EQ(stale.Get(), nullptr);
}

TEST_F(DestroyTest, DestroyQueuedTwiceAndThenImmediateIsHarmless) {
    GameObject* go = GameObject::Create("go");
    go->AddComponent<Probe>("P");
    Take();
    Destroy(go);
    Destroy(go);
    Destroy(go, 0.2f);
    DestroyImmediate(go);
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_THAT(Take(), ElementsAre("P.OnDisable", "P.OnDestroy"));
}

// An object destroys itself at once from inside each of its own lifecycle calls, with a second
// component after the one that does it and a child below. The engine must stay memory-safe and the
// object must be fully gone.
struct SelfKill {
    const char* name;
    // Stores the hook in the callback under test.
    void (*arm)(Probe*, Probe::Hook);
    // Brings that callback about when activation and plain frames would not; otherwise empty.
    void (*trigger)(GameObject*);
};

class DestroySelfTest : public coretest::CoreTest, public ::testing::WithParamInterface<SelfKill> {};

TEST_P(DestroySelfTest, DestroyImmediateOfOwnObjectFromInsideACallback) {
    const SelfKill c = GetParam();
    GameObject* go = GameObject::Create("go");
    // Kept inactive while it is built, so that Awake and OnEnable wait until the hook is armed;
    // SetActive(true) below then sets them off.
    go->SetActive(false);
    Probe* killer = go->AddComponent<Probe>("K");
    Ref<Probe> after = go->AddComponent<Probe>("A");
    Ref<GameObject> kid = GameObject::Create("kid", go->transform());
    kid->AddComponent<Probe>("C");
    Ref<GameObject> ref(go);
    c.arm(killer, [](Probe* self) { DestroyImmediate(self->gameObject()); });
    go->SetActive(true);
    // In the Awake and OnEnable cases the object has already destroyed itself during activation,
    // so go may be used only while the Ref still holds.
    if (ref) c.trigger(go);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(after);
    EXPECT_FALSE(kid);
    EXPECT_EQ(World::ObjectCount(), 0u);
    std::vector<std::string> calls = Take();
    for (const char* tag : {"K", "C"}) {
        const std::string awake = std::string(tag) + ".Awake";
        const std::string destroyed = std::string(tag) + ".OnDestroy";
        // Asks for one OnDestroy only where Awake ran. If K destroys the object from its own
        // Awake, the child's component may never have woken.
        if (std::count(calls.begin(), calls.end(), awake) == 1) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), destroyed), 1) << tag;
        }
    }
    auto gone = std::find(calls.begin(), calls.end(), "K.OnDestroy");
    ASSERT_NE(gone, calls.end());
    EXPECT_EQ(std::find(gone, calls.end(), "A.Update"), calls.end())
        << "updated after its object was destroyed";
}

// OnDisable is listed twice because it is reached by two routes, deactivation and a queued
// destroy. In the last case DestroyImmediate() is called again from within its own teardown.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, DestroySelfTest,
    ::testing::Values(
        SelfKill{"Awake", [](Probe* p, Probe::Hook h) { p->onAwake = h; }, [](GameObject*) {}},
        SelfKill{"OnEnable", [](Probe* p, Probe::Hook h) { p->onEnable = h; }, [](GameObject*) {}},
        SelfKill{"Start", [](Probe* p, Probe::Hook h) { p->onStart = h; }, [](GameObject*) {}},
        SelfKill{"Update", [](Probe* p, Probe::Hook h) { p->onUpdate = h; }, [](GameObject*) {}},
        SelfKill{"LateUpdate", [](Probe* p, Probe::Hook h) { p->onLateUpdate = h; }, [](GameObject*) {}},
        SelfKill{"OnDisableFromDeactivate", [](Probe* p, Probe::Hook h) { p->onDisable = h; },
                 [](GameObject* go) { go->SetActive(false); }},
        SelfKill{"OnDisableFromDestroy", [](Probe* p, Probe::Hook h) { p->onDisable = h; },
                 [](GameObject* go) { Destroy(go); }},
        SelfKill{"OnDestroy", [](Probe* p, Probe::Hook h) { p->onDestroy = h; },
                 [](GameObject* go) { DestroyImmediate(go); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Awake runs inside AddComponent() on an active object, so the new component is already gone when
// the call returns. Null tells the caller so, where a pointer would dangle.
TEST_F(DestroyTest, AddComponentWhoseAwakeDestroysTheObjectReturnsNull) {
    GameObject* go = GameObject::Create("go");
    Ref<GameObject> ref(go);
    struct SelfDestroying : Component {
        void Awake() override { DestroyImmediate(gameObject()); }
    };
    EXPECT_EQ(go->AddComponent<SelfDestroying>(), nullptr);
    EXPECT_FALSE(ref);
}

TEST_F(DestroyTest, ComponentDestroyedByASiblingsOnDisableDuringDeactivationIsHandled) {
    GameObject* go = GameObject::Create("go");
    Probe* a = go->AddComponent<Probe>("A");
    Ref<Probe> b = go->AddComponent<Probe>("B");
    Ref<Probe> c = go->AddComponent<Probe>("C");
    // Removes B while the object is still going through its components. If C then moved up into
    // B's place, a loop counting by index would pass it over and leave it enabled.
    a->onDisable = [b](Probe*) { DestroyImmediate(b.Get()); };
    Take();
    go->SetActive(false);
    EXPECT_FALSE(b);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isActiveAndEnabled()) << "a component was skipped when its sibling vanished";
    EXPECT_THAT(Take(), ElementsAre("A.OnDisable", "B.OnDisable", "B.OnDestroy", "C.OnDisable"));
}

// Changes the hierarchy from inside its own teardown. Neither being moved elsewhere nor being
// created late may save an object that belongs to the dying tree.
TEST_F(DestroyTest, CallbacksThatTouchTheDyingTreeStaySafe) {
    GameObject* root = GameObject::Create("root");
    GameObject* outside = GameObject::Create("outside");
    GameObject* kid = GameObject::Create("kid", root->transform());
    Probe* p = root->AddComponent<Probe>("R");
    Ref<GameObject> spawned;
    // OnDisable moves a dying child out of the tree; OnDestroy parents a new object under the dying
    // root and adds a component to the dying object.
    p->onDisable = [kid, outside](Probe*) { kid->transform()->SetParent(outside->transform()); };
    p->onDestroy = [&spawned](Probe* self) {
        spawned = GameObject::Create("late", self->transform());
        self->gameObject()->AddComponent<Probe>("Late");
    };
    DestroyImmediate(root);
    Tick();
    EXPECT_FALSE(spawned);
    for (int i = 0; i < outside->transform()->childCount(); ++i)
        EXPECT_NE(outside->transform()->GetChild(i)->gameObject(), nullptr);
    // The child was already dying when it moved, so its new parent must not be left holding it.
    EXPECT_EQ(outside->transform()->childCount(), 0);
    EXPECT_EQ(World::ObjectCount(), 1u);
}

// Both the sibling's hook and the teardown of the whole object get to B, which must still receive
// each of its final calls exactly once.
TEST_F(DestroyTest, ComponentDestroyedDuringItsObjectsOnDisableDoesNotBreakTheTeardown) {
    GameObject* go = GameObject::Create("go");
    Probe* a = go->AddComponent<Probe>("A");
    Ref<Probe> b = go->AddComponent<Probe>("B");
    a->onDisable = [b](Probe*) { DestroyImmediate(b.Get()); };
    Take();
    DestroyImmediate(go);
    EXPECT_FALSE(b);
    std::vector<std::string> calls = Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "B.OnDestroy"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "B.OnDisable"), 1);
}

TEST_F(DestroyTest, LoadSceneNowFromInsideUpdateDoesNotCorruptTheUpdatePass) {
    SceneRegistry::Register(9201, [] {
        for (int i = 0; i < 8; ++i) GameObject::Create("n")->AddComponent<Probe>("N");
    });
    std::vector<Probe*> many;
    for (int i = 0; i < 8; ++i) many.push_back(GameObject::Create("o")->AddComponent<Probe>("O"));
    Tick();
    // The load happens in the third of eight updates, so the objects being walked, and the one
    // whose Update is still running, are replaced in the middle of the pass. The pointers in many
    // must not be used afterwards.
    many[2]->onUpdate = [](Probe*) { SceneManager::LoadSceneNow(9201); };
    Tick();
    Tick();
    EXPECT_EQ(World::ObjectCount(), 8u);
}

// A process may end with a scene still alive; static destructors then tear it down in an order
// nobody controls, and that must not crash the exit.
TEST(DestroyAtExitTest, ExitingWithLiveObjectsIsClean) {
    // The threadsafe style starts the test program afresh for the child process, so it does not
    // inherit the state of tests that ran earlier.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs the block in a child process and passes only if that ends with code 0; a crash on the
    // way out would end it by a signal or another code. std::exit() matters because it runs the
    // static destructors. There is no fixture, so the block sets up the engine itself.
    EXPECT_EXIT(
        {
            InstallPlatform();
            Engine::ResetForTests();
            for (int i = 0; i < 100; ++i) {
                GameObject* go = GameObject::Create("alive");
                go->AddComponent<Probe>("P");
                GameObject::Create("kid", go->transform())->AddComponent<Probe>("K");
            }
            Engine::Tick(1.f / 60.f);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
