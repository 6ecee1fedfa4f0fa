// Component lifecycle order: scene builds, Instantiate, activation, enabling, scene loads with
// survivors, and components created from inside lifecycle calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CoreProbe.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Template.h"

using namespace engine;
using coretest::Probe;
using coretest::Take;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Drives components through scene builds, activation, enabling, reparenting and destruction, and
// compares the exact order of their lifecycle calls. Probes write tagged entries such as
// "A1.Awake" to a shared log, and their hooks let a test act from inside a call. Tick advances one
// frame, and Take hands over the entries gathered so far and leaves the log empty, so each check
// covers just the steps since the previous Take. A bare Take therefore discards setup noise before
// the part under test.
class LifecycleTest : public coretest::CoreTest {};

constexpr int kSceneA = 9101;
constexpr int kSceneB = 9102;

TEST_F(LifecycleTest, FreshSceneAwakesAndEnablesAllInCreationOrderBeforeAnyStart) {
    SceneRegistry::Register(kSceneA, [] {
        GameObject* a = GameObject::Create("a");
        a->AddComponent<Probe>("A1");
        a->AddComponent<Probe>("A2");
        GameObject::Create("b")->AddComponent<Probe>("B");
        GameObject::Create("c", a->transform())->AddComponent<Probe>("C");
        // Nothing runs while the builder is still wiring the scene.
        EXPECT_THAT(coretest::CallLog(), IsEmpty());
    });
    // The builder runs to its end first, and only then are its components woken. Each gets Awake
    // and OnEnable as a pair before the next one's turn, and Start waits for the first frame.
    SceneManager::LoadSceneNow(kSceneA);
    EXPECT_THAT(Take(), ElementsAre("A1.Awake", "A1.OnEnable", "A2.Awake", "A2.OnEnable", "B.Awake",
                                    "B.OnEnable", "C.Awake", "C.OnEnable"));
    // The phases do not mix: every Start comes before the first Update, and every Update before
    // the first LateUpdate.
    Tick();
    EXPECT_THAT(Take(), ElementsAre("A1.Start", "A2.Start", "B.Start", "C.Start", "A1.Update", "A2.Update",
                                    "B.Update", "C.Update", "A1.LateUpdate", "A2.LateUpdate", "B.LateUpdate",
                                    "C.LateUpdate"));
    Tick();
    EXPECT_THAT(Take(), ElementsAre("A1.Update", "A2.Update", "B.Update", "C.Update", "A1.LateUpdate",
                                    "A2.LateUpdate", "B.LateUpdate", "C.LateUpdate"));
}

TEST_F(LifecycleTest, InstantiateAwakesBeforeReturningOutsideABuild) {
    Template t("coretest.pair", [] {
        GameObject* root = GameObject::Create("root");
        root->AddComponent<Probe>("T1");
        GameObject::Create("kid", root->transform())->AddComponent<Probe>("T2");
        return root;
    });
    GameObject* go = Instantiate(&t, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    ASSERT_NE(go, nullptr);
    // Nothing has ticked yet, so both pairs must have run inside Instantiate, the child's
    // included. Callers can use the returned object as already awake.
    EXPECT_THAT(Take(), ElementsAre("T1.Awake", "T1.OnEnable", "T2.Awake", "T2.OnEnable"));
    Tick();
    EXPECT_THAT(Take(), ElementsAre("T1.Start", "T2.Start", "T1.Update", "T2.Update", "T1.LateUpdate",
                                    "T2.LateUpdate"));
}

TEST_F(LifecycleTest, InstantiateInsideABuildWaitsForTheEndOfTheBuild) {
    // Static so that the builder lambda below can use it without a capture.
    static Template t("coretest.single", [] {
        GameObject* root = GameObject::Create("t");
        root->AddComponent<Probe>("T");
        return root;
    });
    SceneRegistry::Register(kSceneA, [] {
        GameObject::Create("a")->AddComponent<Probe>("A");
        Instantiate(&t, glm::vec3(0.f), glm::quat(1, 0, 0, 0));
        EXPECT_THAT(coretest::CallLog(), IsEmpty());
        GameObject::Create("b")->AddComponent<Probe>("B");
    });
    SceneManager::LoadSceneNow(kSceneA);
    // T stands between A and B: an instance made during the build takes its place in creation
    // order and is not moved behind the rest of the scene.
    EXPECT_THAT(Take(),
                ElementsAre("A.Awake", "A.OnEnable", "T.Awake", "T.OnEnable", "B.Awake", "B.OnEnable"));
}

// Each way an object can be out of the hierarchy's active part; components created meanwhile
// must wait for the first activation, and a second activation only re-enables.
enum class Inactivity { Self, Parent, Grandparent };

class LifecycleActivationTest : public coretest::CoreTest,
                                public ::testing::WithParamInterface<Inactivity> {};

TEST_P(LifecycleActivationTest, AwakeOnlyOnFirstActivationThenEnableDisableCycles) {
    GameObject* grand = GameObject::Create("grand");
    GameObject* parent = GameObject::Create("parent", grand->transform());
    GameObject* self = GameObject::Create("self", parent->transform());
    // Whichever object is switched off, the probe sits on self, so the Parent and Grandparent
    // cases test inactivity that is inherited and not set on the object itself.
    GameObject* toggled = GetParam() == Inactivity::Self     ? self
                          : GetParam() == Inactivity::Parent ? parent
                                                             : grand;
    toggled->SetActive(false);
    Take();

    Probe* p = self->AddComponent<Probe>("P");
    EXPECT_FALSE(self->activeInHierarchy());
    // Several frames pass to show that an inactive component is not woken late by the frame loop;
    // only activation does that.
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_FALSE(p->isActiveAndEnabled());

    toggled->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("P.Awake", "P.OnEnable"));
    Tick();
    EXPECT_THAT(Take(), ElementsAre("P.Start", "P.Update", "P.LateUpdate"));

    toggled->SetActive(false);
    EXPECT_THAT(Take(), ElementsAre("P.OnDisable"));
    Tick();
    EXPECT_THAT(Take(), IsEmpty());

    toggled->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("P.OnEnable"));
    Tick();
    // No second Start: Awake and Start belong to the first activation, and later ones bring back
    // only OnEnable and the frame calls.
    EXPECT_THAT(Take(), ElementsAre("P.Update", "P.LateUpdate"));
}

INSTANTIATE_TEST_SUITE_P(Paths, LifecycleActivationTest,
                         ::testing::Values(Inactivity::Self, Inactivity::Parent, Inactivity::Grandparent));

TEST_F(LifecycleTest, ReparentingUnderAnInactiveObjectDisablesAndBackEnables) {
    GameObject* off = GameObject::Create("off");
    off->SetActive(false);
    GameObject* go = GameObject::Create("go");
    go->AddComponent<Probe>("P");
    Take();
    // The object's own active flag is never touched. Moving it under an inactive parent changes
    // its state in the hierarchy, which must be noticed and reported as OnDisable.
    go->transform()->SetParent(off->transform());
    EXPECT_THAT(Take(), ElementsAre("P.OnDisable"));
    go->transform()->SetParent(nullptr);
    EXPECT_THAT(Take(), ElementsAre("P.OnEnable"));
}

TEST_F(LifecycleTest, ActivationEnablesParentComponentsBeforeChildren) {
    GameObject* root = GameObject::Create("root");
    root->SetActive(false);
    GameObject* kid = GameObject::Create("kid", root->transform());
    // The child's component is added before the root's, so creation order would put K first.
    // Activation walks the hierarchy from the top instead, and R comes first both when switching
    // on and when switching off.
    kid->AddComponent<Probe>("K");
    root->AddComponent<Probe>("R");
    root->SetActive(true);
    EXPECT_THAT(Take(), ElementsAre("R.Awake", "R.OnEnable", "K.Awake", "K.OnEnable"));
    root->SetActive(false);
    EXPECT_THAT(Take(), ElementsAre("R.OnDisable", "K.OnDisable"));
}

TEST_F(LifecycleTest, ComponentDisabledBeforeItsFirstFrameStartsOnlyOnceEnabled) {
    Probe* p = GameObject::Create("go")->AddComponent<Probe>("P");
    p->SetEnabled(false);
    // Outside a build AddComponent enables at once, so disabling right after it yields a full
    // OnEnable and OnDisable pair. Inside a build the same two steps leave only Awake.
    EXPECT_THAT(Take(), ElementsAre("P.Awake", "P.OnEnable", "P.OnDisable"));
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(World::PendingStartCount(), 0u) << "a sleeping component is not carried frame to frame";
    p->SetEnabled(true);
    EXPECT_THAT(Take(), ElementsAre("P.OnEnable"));
    Tick();
    EXPECT_THAT(Take(), ElementsAre("P.Start", "P.Update", "P.LateUpdate"));
    // Off and on again between two frames gives both notifications, but Start has already run and
    // is not repeated.
    p->SetEnabled(false);
    p->SetEnabled(true);
    Tick();
    EXPECT_THAT(Take(), ElementsAre("P.OnDisable", "P.OnEnable", "P.Update", "P.LateUpdate"));

    // Switched on by another's Start in the same pass, it starts in that pass, before its Update.
    Probe* late = GameObject::Create("late")->AddComponent<Probe>("L");
    late->SetEnabled(false);
    Probe* waker = GameObject::Create("waker")->AddComponent<Probe>("W");
    // L has not started yet and is asleep when the pass begins, so it can join only if the running
    // pass accepts new entries. The updates that follow go in creation order, P, L, W, and not in
    // the order of the starts.
    waker->onStart = [late](Probe*) { late->SetEnabled(true); };
    Take();
    Tick();
    EXPECT_THAT(Take(), ElementsAre("W.Start", "L.OnEnable", "L.Start", "P.Update", "L.Update", "W.Update",
                                    "P.LateUpdate", "L.LateUpdate", "W.LateUpdate"));
}

TEST_F(LifecycleTest, DisabledInsideABuildAwakesButNeverEnables) {
    SceneRegistry::Register(kSceneA,
                            [] { GameObject::Create("go")->AddComponent<Probe>("P")->SetEnabled(false); });
    SceneManager::LoadSceneNow(kSceneA);
    // The component was disabled before its Awake was due. It is still awakened, but since it was
    // never enabled there is neither an OnEnable nor an OnDisable.
    EXPECT_THAT(Take(), ElementsAre("P.Awake"));
    Tick();
    EXPECT_THAT(Take(), IsEmpty());
}

TEST_F(LifecycleTest, SceneLoadKeepsSurvivorAndReplacesTheRestAtEndOfFrame) {
    // Static because the builder lambda has no captures and must hand these two probes to the test
    // body.
    static Ref<Probe> survivor;
    static Ref<Probe> other;
    SceneRegistry::Register(kSceneA, [] {
        GameObject* keep = GameObject::Create("keep");
        survivor = keep->AddComponent<Probe>("S");
        GameObject::Create("keepKid", keep->transform())->AddComponent<Probe>("SK");
        // Marking the root is enough: SK on its child survives as well, as the later checks show.
        DontDestroyOnLoad(keep);
        GameObject* x = GameObject::Create("x");
        other = x->AddComponent<Probe>("X");
        GameObject::Create("xKid", x->transform())->AddComponent<Probe>("XK");
        GameObject::Create("y")->AddComponent<Probe>("Y");
    });
    SceneRegistry::Register(kSceneB, [] { GameObject::Create("n")->AddComponent<Probe>("N"); });
    SceneManager::LoadSceneNow(kSceneA);
    Tick();
    Tick();
    Take();
    const int survivorUpdates = survivor->updates;

    // LoadScene only requests the change. The frame runs to its end in the old scene, which the
    // LateUpdate hook confirms by reading the active index.
    other->onUpdate = [](Probe*) { SceneManager::LoadScene(kSceneB); };
    other->onLateUpdate = [](Probe*) { EXPECT_EQ(SceneManager::activeSceneIndex(), kSceneA); };
    Tick();
    // Each root goes as a whole: all its OnDisable calls, child included, come before its first
    // OnDestroy, and only then is the next root's turn. N is awake by the end of this tick but
    // starts in the next one.
    EXPECT_THAT(Take(),
                ElementsAre("S.Update", "SK.Update", "X.Update", "XK.Update", "Y.Update", "S.LateUpdate",
                            "SK.LateUpdate", "X.LateUpdate", "XK.LateUpdate", "Y.LateUpdate",
                            // the old scene goes, object by object, then the new one is built
                            "X.OnDisable", "XK.OnDisable", "X.OnDestroy", "XK.OnDestroy", "Y.OnDisable",
                            "Y.OnDestroy", "N.Awake", "N.OnEnable"));
    EXPECT_EQ(SceneManager::activeSceneIndex(), kSceneB);
    // The reference turns false by itself once its component is destroyed, although nobody cleared
    // it.
    EXPECT_FALSE(other);
    ASSERT_TRUE(survivor);
    // One more update than before the switch: the load neither skips a frame for the survivor nor
    // updates it twice.
    EXPECT_EQ(survivor->updates, survivorUpdates + 1);
    Tick();
    EXPECT_THAT(Take(), ElementsAre("N.Start", "S.Update", "SK.Update", "N.Update", "S.LateUpdate",
                                    "SK.LateUpdate", "N.LateUpdate"));
    // The statics outlive the test, so the references are released here and not at program exit.
    survivor = nullptr;
    other = nullptr;
}

TEST_F(LifecycleTest, ObjectsCreatedWhileTheOldSceneUnloadsDoNotLeakIntoTheNewOne) {
    SceneRegistry::Register(kSceneA, [] {
        Probe* p = GameObject::Create("dying")->AddComponent<Probe>("D");
        // The hook runs while scene A is being torn down, so the new object appears after the
        // unload has begun and could be missed by it.
        p->onDestroy = [](Probe*) { GameObject::Create("debris")->AddComponent<Probe>("Debris"); };
    });
    SceneRegistry::Register(kSceneB, [] { GameObject::Create("n")->AddComponent<Probe>("N"); });
    SceneManager::LoadSceneNow(kSceneA);
    Tick();
    Take();
    SceneManager::LoadScene(kSceneB);
    Tick();
    Tick();
    // Only N may be left. A count of 2 would mean the debris had been carried over into scene B.
    EXPECT_EQ(World::ObjectCount(), 1u);
    EXPECT_EQ(FindObjectOfType<Probe>()->tag, "N");
}

// Components created from inside each lifecycle call: Awake and OnEnable at once, Start before
// their own first Update, never an Update before Start.
struct CreatedFrom {
    const char* name;
    // A plain function pointer, so only lambdas without captures fit. It decides which hook of the
    // probe receives the callback.
    void (*arm)(Probe*, Probe::Hook);
    std::vector<std::string> expected;
};

class LifecycleCreatedFromTest : public coretest::CoreTest,
                                 public ::testing::WithParamInterface<CreatedFrom> {};

TEST_P(LifecycleCreatedFromTest, NewComponentRunsItsOwnLifecycleInOrder) {
    Probe* host = GameObject::Create("host")->AddComponent<Probe>("H");
    bool done = false;
    GetParam().arm(host, [&done](Probe* self) {
        // The Update and LateUpdate hooks fire on every tick, so without this guard the second
        // tick would add another N and lengthen the log.
        if (done) return;
        done = true;
        self->gameObject()->AddComponent<Probe>("N");
    });
    Tick();
    Tick();
    std::vector<std::string> got;
    // The host writes to the same log, so only entries tagged N are kept.
    for (const std::string& s : Take())
        if (s.rfind("N.", 0) == 0) got.push_back(s);
    EXPECT_THAT(got, ElementsAreArray(GetParam().expected)) << GetParam().name;
}

// Created in Start, N still joins the first tick and gets Update and LateUpdate twice over the two
// ticks. Created in Update or LateUpdate, it is awake at once but waits for the second tick to
// start, so it gets each of them once.
INSTANTIATE_TEST_SUITE_P(
    Calls, LifecycleCreatedFromTest,
    ::testing::Values(CreatedFrom{"Start",
                                  [](Probe* p, Probe::Hook h) { p->onStart = h; },
                                  {"N.Awake", "N.OnEnable", "N.Start", "N.Update", "N.LateUpdate", "N.Update",
                                   "N.LateUpdate"}},
                      CreatedFrom{"Update",
                                  [](Probe* p, Probe::Hook h) { p->onUpdate = h; },
                                  {"N.Awake", "N.OnEnable", "N.Start", "N.Update", "N.LateUpdate"}},
                      CreatedFrom{"LateUpdate",
                                  [](Probe* p, Probe::Hook h) { p->onLateUpdate = h; },
                                  {"N.Awake", "N.OnEnable", "N.Start", "N.Update", "N.LateUpdate"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, ComponentAddedDuringAwakeOfABuildIsCreatedAtOnce) {
    SceneRegistry::Register(kSceneA, [] {
        GameObject* go = GameObject::Create("go");
        Probe* a = go->AddComponent<Probe>("A");
        a->onAwake = [](Probe* self) { self->gameObject()->AddComponent<Probe>("Added"); };
        go->AddComponent<Probe>("B");
    });
    SceneManager::LoadSceneNow(kSceneA);
    // Added is woken inside A's Awake, before A's own OnEnable, and does not queue behind B. Its
    // Start and Update still come last, because the builder had already created B by then.
    EXPECT_THAT(Take(), ElementsAre("A.Awake", "Added.Awake", "Added.OnEnable", "A.OnEnable", "B.Awake",
                                    "B.OnEnable"));
    Tick();
    EXPECT_THAT(Take(), ElementsAre("A.Start", "B.Start", "Added.Start", "A.Update", "B.Update",
                                    "Added.Update", "A.LateUpdate", "B.LateUpdate", "Added.LateUpdate"));
}

TEST_F(LifecycleTest, DisableAndDestroyNeverCallOnDisableTwice) {
    GameObject* go = GameObject::Create("go");
    Probe* p = go->AddComponent<Probe>("P");
    // Disables the component again from within its own OnDisable. The state must already count as
    // off at that point, or the call would recurse.
    p->onDisable = [](Probe* self) { self->SetEnabled(false); };
    Tick();
    Take();
    go->SetActive(false);
    p->SetEnabled(false);
    DestroyImmediate(go);
    // Four attempts to disable, by deactivation, by the hook, by SetEnabled and by destruction,
    // leave a single OnDisable.
    EXPECT_THAT(Take(), ElementsAre("P.OnDisable", "P.OnDestroy"));
}

// The passes skip classes without an Update or LateUpdate of their own; whatever the class
// shape, every override must still be called.
struct PassLog : Component {
    // Writes to the log the probes use, so Take returns these entries too.
    void Note(const char* what) { coretest::CallLog().push_back(what); }
};
struct OnlyLate : PassLog {
    void LateUpdate() override { Note("OnlyLate.LateUpdate"); }
};
struct OnlyUpdate : PassLog {
    void Update() override { Note("OnlyUpdate.Update"); }
};
// Has no override of its own. A check that looked only at the class itself, and not at what it
// inherits, would leave its Update out.
struct InheritsUpdate : OnlyUpdate {};
struct AddsLate : OnlyUpdate {
    void LateUpdate() override { Note("AddsLate.LateUpdate"); }
};
struct Neither : PassLog {};

TEST_F(LifecycleTest, EveryOverrideIsCalledWhateverTheClassShape) {
    GameObject* go = GameObject::Create("go");
    go->AddComponent<Neither>();
    go->AddComponent<OnlyLate>();
    go->AddComponent<OnlyUpdate>();
    go->AddComponent<InheritsUpdate>();
    go->AddComponent<AddsLate>();
    Tick();
    // The three equal entries come from OnlyUpdate, InheritsUpdate and AddsLate, in the order they
    // were added. Neither adds nothing to the log.
    EXPECT_THAT(Take(), ElementsAre("OnlyUpdate.Update", "OnlyUpdate.Update", "OnlyUpdate.Update",
                                    "OnlyLate.LateUpdate", "AddsLate.LateUpdate"));
    go->GetComponent<OnlyLate>()->SetEnabled(false);
    // Destroying AddsLate takes away one Update as well as its LateUpdate. With OnlyLate switched
    // off too, the late pass has nothing left to call.
    DestroyImmediate(go->GetComponent<AddsLate>());
    Tick();
    EXPECT_THAT(Take(), ElementsAre("OnlyUpdate.Update", "OnlyUpdate.Update"));
}

TEST_F(LifecycleTest, AnUpdatePassFollowsSwitchesMadeDuringIt) {
    // The pass skips dormant components; ones switched on during it later in the list still run
    // this frame, and ones switched off before their turn do not.
    std::vector<Probe*> p;
    std::vector<GameObject*> objects;
    for (int i = 1; i <= 5; ++i) {
        objects.push_back(GameObject::Create("go" + std::to_string(i)));
        p.push_back(objects.back()->AddComponent<Probe>("P" + std::to_string(i)));
    }
    // Empties the log and keeps the Update entries alone, so the enable and disable notifications
    // caused by the switches do not clutter the comparison.
    auto updates = [] {
        std::vector<std::string> out;
        for (const std::string& call : Take())
            if (call.ends_with(".Update")) out.push_back(call);
        return out;
    };
    // Lets all five start while they are active. Otherwise a component switched on later would owe
    // a Start before it could update.
    Tick();
    p[2]->SetEnabled(false);
    objects[4]->SetActive(false);
    Tick();
    Take();
    Tick();
    EXPECT_THAT(updates(), ElementsAre("P1.Update", "P2.Update", "P4.Update"));

    // P1 is first in the pass, so all four switches happen before the others have their turn. P2
    // and P4 go off and P3 and P5 come on, which leaves P1, P3, P5 for this same frame.
    p[0]->onUpdate = [&](Probe*) {
        p[1]->SetEnabled(false);
        p[2]->SetEnabled(true);
        p[3]->SetEnabled(false);
        objects[4]->SetActive(true);
    };
    Tick();
    EXPECT_THAT(updates(), ElementsAre("P1.Update", "P3.Update", "P5.Update"));
    // With the hook gone the next frame gives the same three, so the switches hold beyond the pass
    // in which they were made.
    p[0]->onUpdate = nullptr;
    Tick();
    EXPECT_THAT(updates(), ElementsAre("P1.Update", "P3.Update", "P5.Update"));
}

}  // namespace
